/*
 * Checks number formatting, number parsing and string helpers, mostly with tables of inputs and
 * expected results run through one loop. The formatters of fractions share two rules: halves round
 * away from zero, judged on the shortest decimal form, and a result that rounds to zero carries no
 * minus sign. The integer and float parsers share a contract: white space around the number is
 * accepted, the rest must be a number as a whole, and the output is written on success alone. The
 * string cases concentrate on empty input and on the edges where text is cut.
 */
#include "engine/base/format.h"
#include "engine/base/parse.h"
#include "engine/base/strings.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace arena::text {
namespace {

struct DoubleCase {
    double value;
    const char* expected;
};

// Rounding comes before grouping, since it can add a digit: 999.5 becomes 1000 and then "1,000".
// The sign is decided after rounding as well, so -0.4 gives "0" while -0.5 gives "-1".
TEST(Format, N0GroupsAndRoundsHalvesAwayFromZero) {
    const DoubleCase cases[] = {
        {0, "0"},
        {1234.5, "1,235"},
        {-1234.5, "-1,235"},
        {0.4, "0"},
        {-0.4, "0"},
        {-0.0, "0"},
        {0.5, "1"},
        {-0.5, "-1"},
        {2.5, "3"},
        {1000000, "1,000,000"},
        {999.5, "1,000"},
        {999999.5, "1,000,000"},
        {123, "123"},
        {1234567.891, "1,234,568"},
        {-1000, "-1,000"},
        {1e20, "100,000,000,000,000,000,000"},
        {1e-300, "0"},
        {NAN, "NaN"},
        {INFINITY, "Infinity"},
        {-INFINITY, "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatN0(c.value), c.expected) << c.value;
}

// Integers must keep a path of their own. 9007199254740993 is 2^53 + 1, which a double can't hold
// and would turn into ...992. The float 2.5f still takes the rounding path and gives "3".
TEST(Format, N0OfIntegersIsExact) {
    EXPECT_EQ(FormatN0(0), "0");
    EXPECT_EQ(FormatN0(999), "999");
    EXPECT_EQ(FormatN0(1000), "1,000");
    EXPECT_EQ(FormatN0(-12345678), "-12,345,678");
    // The smallest long long has no positive counterpart in its type, so its digits can't be had
    // by simply negating it.
    EXPECT_EQ(FormatN0(LLONG_MIN), "-9,223,372,036,854,775,808");
    EXPECT_EQ(FormatN0(ULLONG_MAX), "18,446,744,073,709,551,615");
    EXPECT_EQ(FormatN0(9007199254740993LL), "9,007,199,254,740,993");  // not through double
    EXPECT_EQ(FormatN0(2.5f), "3");
}

// The width counts digits and not the sign, so -5 at width 2 is "-05". It is a minimum: 12345 at
// width 4 keeps all five digits, and width 0 still prints the 7.
TEST(Format, PaddedIntegers) {
    EXPECT_EQ(FormatD2(0), "00");
    EXPECT_EQ(FormatD2(5), "05");
    EXPECT_EQ(FormatD2(-5), "-05");
    EXPECT_EQ(FormatD2(59), "59");
    EXPECT_EQ(FormatD2(123), "123");
    EXPECT_EQ(FormatZeroPad(7, 4), "0007");
    EXPECT_EQ(FormatZeroPad(-7, 4), "-0007");
    EXPECT_EQ(FormatZeroPad(12345, 4), "12345");
    EXPECT_EQ(FormatZeroPad(0, 4), "0000");
    EXPECT_EQ(FormatZeroPad(7, 0), "7");
    EXPECT_EQ(FormatZeroPad(LLONG_MIN, 3), "-9223372036854775808");
}

// Carries run through the whole number, so 9.95 becomes "10.0" and 99.99 becomes "100.0". There is
// no grouping: 1234.56 gives "1234.6".
TEST(Format, OneDecimal) {
    const DoubleCase cases[] = {
        {1.25, "1.3"},  {1.0, "1.0"},    {-0.04, "0.0"},  {-0.05, "-0.1"},  {0.05, "0.1"},
        {9.95, "10.0"}, {-1.25, "-1.3"}, {0.15, "0.2"},   {100, "100.0"},   {1234.56, "1234.6"},
        {1e-10, "0.0"}, {0.0, "0.0"},    {12.34, "12.3"}, {99.99, "100.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatOneDecimal(c.value), c.expected) << c.value;
    // Floats are taken as their own shortest decimal, not as the double they widen to.
    EXPECT_EQ(FormatOneDecimal(0.35f), "0.4");
    // This is the value 0.35f has once widened to double. Passed as a double it rounds down, so a
    // caller that widens a float first changes the printed digit from 4 to 3.
    EXPECT_EQ(FormatOneDecimal(0.3499999940395355), "0.3");
    EXPECT_EQ(FormatOneDecimal(3), "3.0");
}

TEST(Format, NoDecimals) {
    const DoubleCase cases[] = {{2.5, "3"},           {12.4, "12"}, {-2.5, "-3"}, {0.49, "0"},  {-0.4, "0"},
                                {1234567, "1234567"}, {1.5, "2"},   {0.5, "1"},   {99.5, "100"}};
    for (const auto& c : cases) EXPECT_EQ(FormatNoDecimals(c.value), c.expected) << c.value;
}

// 2.675 is stored slightly below the half, yet gives "2.68" because its shortest decimal ends in
// 5. 0.125 is exact in binary, so its "0.13" shows halves going away from zero and not to the even
// digit. The optional third argument turns on grouping.
TEST(Format, HalvesAreDecidedOnTheWrittenDecimal) {
    EXPECT_EQ(FormatFixed(1.005, 2), "1.01");  // binary 1.00499999999999989...
    EXPECT_EQ(FormatFixed(0.125, 2), "0.13");
    EXPECT_EQ(FormatFixed(2.675, 2), "2.68");
    EXPECT_EQ(FormatFixed(1234.5678, 2, true), "1,234.57");
    EXPECT_EQ(FormatFixed(0.0001234, 5), "0.00012");
    EXPECT_EQ(FormatFixed(-0.004, 2), "0.00");
}

// The value column counts for Ok rows alone. Leading zeros don't add to the size, so a long run of
// them before 12 is no overflow. "99999999999x" is Invalid, which means the text must be checked
// to its end even after the number has grown too large.
TEST(ParseInt32, Table) {
    struct Case {
        const char* text;
        ParseStatus status;
        int32_t value;
    };
    const Case cases[] = {
        {"0", ParseStatus::Ok, 0},
        {"42", ParseStatus::Ok, 42},
        {"+42", ParseStatus::Ok, 42},
        {"-42", ParseStatus::Ok, -42},
        {"  7  ", ParseStatus::Ok, 7},
        {"\t\r\n\v\f-3 \n", ParseStatus::Ok, -3},
        {"2147483647", ParseStatus::Ok, INT32_MAX},
        {"-2147483648", ParseStatus::Ok, INT32_MIN},
        {"007", ParseStatus::Ok, 7},
        {"-0", ParseStatus::Ok, 0},
        {"000000000000000000000012", ParseStatus::Ok, 12},
        {"", ParseStatus::Invalid, 0},
        {"   ", ParseStatus::Invalid, 0},
        {"+", ParseStatus::Invalid, 0},
        {"-", ParseStatus::Invalid, 0},
        {"1 2", ParseStatus::Invalid, 0},
        {"1.0", ParseStatus::Invalid, 0},
        {"12a", ParseStatus::Invalid, 0},
        {"+-1", ParseStatus::Invalid, 0},
        {"- 1", ParseStatus::Invalid, 0},
        {"1e3", ParseStatus::Invalid, 0},
        {"0x10", ParseStatus::Invalid, 0},
        {"1,000", ParseStatus::Invalid, 0},
        {"\xEF\xBC\x91", ParseStatus::Invalid, 0},  // a full-width digit one
        {"99999999999x", ParseStatus::Invalid, 0},  // malformed wins over too large
        {"2147483648", ParseStatus::Overflow, 0},
        {"+2147483648", ParseStatus::Overflow, 0},
        {"-2147483649", ParseStatus::Overflow, 0},
        {"99999999999999999999999", ParseStatus::Overflow, 0},
    };
    for (const Case& c : cases) {
        // A start value that no row expects, so the check below can tell an output left alone from
        // one set to 0 on failure.
        int32_t out = 12345;
        EXPECT_EQ(ParseInt32(c.text, out), c.status) << '"' << c.text << '"';
        EXPECT_EQ(out, c.status == ParseStatus::Ok ? c.value : 12345) << '"' << c.text << '"';
        // TryParseInt folds Invalid and Overflow into false, and has to agree with ParseInt32 on
        // every row.
        int32_t tryOut = 12345;
        EXPECT_EQ(TryParseInt(c.text, tryOut), c.status == ParseStatus::Ok) << '"' << c.text << '"';
    }
}

TEST(ParseInt32, EmbeddedNulIsNotWhiteSpace) {
    int32_t out = 0;
    // The explicit length keeps the NUL in the view; built from the bare literal, it would end
    // before it. Text from a fixed-size, NUL-filled field needs TrimEnd first, as in the next
    // check.
    EXPECT_EQ(ParseInt32(std::string_view("12\0", 3), out), ParseStatus::Invalid);
    EXPECT_EQ(ParseInt32(TrimEnd(std::string_view("12\0\0", 4), '\0'), out), ParseStatus::Ok);
    EXPECT_EQ(out, 12);
}

// Too small and too large are treated differently: "1e-50" is Ok and becomes 0, while "1e39" is
// Overflow. The value as a whole decides, not the exponent alone: "0e999999999" is 0, and
// "0.0001e50" is 1e46 and too large. "Infinity" is accepted in either case of its first letter,
// but the short "inf" is not.
TEST(ParseFloat, Table) {
    struct Case {
        const char* text;
        ParseStatus status;
        float value;
    };
    const Case cases[] = {
        {"1.5", ParseStatus::Ok, 1.5f},
        {"-2", ParseStatus::Ok, -2.0f},
        {"+.5", ParseStatus::Ok, 0.5f},
        {"5.", ParseStatus::Ok, 5.0f},
        {" 1e3 ", ParseStatus::Ok, 1000.0f},
        {"1E-2", ParseStatus::Ok, 0.01f},
        {"\n0.1\t", ParseStatus::Ok, 0.1f},
        {"3.4028235e38", ParseStatus::Ok, FLT_MAX},
        {"1e-50", ParseStatus::Ok, 0.0f},
        {"0.000000000000000000000000000000000000000000000000001", ParseStatus::Ok, 0.0f},
        {"0e999999999", ParseStatus::Ok, 0.0f},
        {"Infinity", ParseStatus::Ok, std::numeric_limits<float>::infinity()},
        {"-infinity", ParseStatus::Ok, -std::numeric_limits<float>::infinity()},
        {"", ParseStatus::Invalid, 0},
        {"  ", ParseStatus::Invalid, 0},
        {".", ParseStatus::Invalid, 0},
        {"+", ParseStatus::Invalid, 0},
        {"1,5", ParseStatus::Invalid, 0},
        {"1.2.3", ParseStatus::Invalid, 0},
        {"e5", ParseStatus::Invalid, 0},
        {"1e", ParseStatus::Invalid, 0},
        {"1e+", ParseStatus::Invalid, 0},
        {"0x1p3", ParseStatus::Invalid, 0},
        {"inf", ParseStatus::Invalid, 0},
        {"1 .5", ParseStatus::Invalid, 0},
        {"- 1", ParseStatus::Invalid, 0},
        {"--1", ParseStatus::Invalid, 0},
        {"1e39", ParseStatus::Overflow, 0},
        {"-1e39", ParseStatus::Overflow, 0},
        {"3.5e38", ParseStatus::Overflow, 0},
        {"100000000000000000000000000000000000000000000000000", ParseStatus::Overflow, 0},
        {"0.0001e50", ParseStatus::Overflow, 0},
    };
    for (const Case& c : cases) {
        float out = 12345;
        EXPECT_EQ(ParseFloat(c.text, out), c.status) << '"' << c.text << '"';
        // An exact comparison, so the parser must return the very float the compiler makes of the
        // same literal.
        EXPECT_EQ(out, c.status == ParseStatus::Ok ? c.value : 12345.0f) << '"' << c.text << '"';
    }
    // NaN equals nothing, itself included, so it can't be a row of the table.
    float nan = 0;
    EXPECT_TRUE(TryParseFloat(" NaN ", nan));
    EXPECT_TRUE(std::isnan(nan));
    float negativeZero = 1;
    EXPECT_TRUE(TryParseFloat("-0", negativeZero));
    // -0 compares equal to 0, so the sign bit has to be read to see that the minus was kept.
    EXPECT_TRUE(std::signbit(negativeZero));
}

TEST(Strings, TrimSplitJoin) {
    EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(TrimEnd(std::string_view("name\0\0\0", 7), '\0'), "name");
    EXPECT_EQ(TrimEnd("xx", 'x'), "");
    EXPECT_EQ(Split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
    // Split returns one part more than there are separators, so empty text gives one empty part
    // and not an empty list. Empty parts are kept, which is why Join with the same separator
    // restores the text.
    EXPECT_EQ(Split("", ','), (std::vector<std::string>{""}));
    EXPECT_EQ(Split("a,", ','), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(Join({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(Join({}, ","), "");
    EXPECT_EQ(Join(Split("x|y|z", '|'), "|"), "x|y|z");
    EXPECT_TRUE(StartsWith("arena-server", "arena"));
    EXPECT_FALSE(StartsWith("ar", "arena"));
    EXPECT_TRUE(EndsWith("scene.json", ".json"));
    EXPECT_FALSE(EndsWith("json", ".json"));
}

// TakeWord shortens the string it is given. It skips spaces before the word and also removes the
// one after it, so "say hello there" leaves "hello there" with no leading space.
TEST(Strings, TakeWordTakesWordsOffTheFrontOfACommandLine) {
    std::string rest = "  ban 127.0.0.2  60";
    EXPECT_EQ(text::TakeWord(rest), "ban");
    EXPECT_EQ(text::TakeWord(rest), "127.0.0.2");
    EXPECT_EQ(text::TakeWord(rest), "60");
    EXPECT_EQ(rest, "");
    EXPECT_EQ(text::TakeWord(rest), "") << "nothing left";
    rest = "say hello there";
    (void)text::TakeWord(rest);
    EXPECT_EQ(rest, "hello there") << "the rest of a line stays whole";
}

// The limit counts bytes, not characters. "ab" plus a two-byte character is 4 bytes, so a limit of
// 3 drops that character whole and leaves "ab". If the first character doesn't fit, the result is
// empty; the shorter "x" behind it isn't pulled forward.
TEST(Strings, ClipUtf8CutsBeforeASequenceThatWouldNotFitWhole) {
    const std::string e = "\xC3\xA9";         // two bytes
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    const struct {
        std::string text;
        size_t limit;
        std::string clipped;
    } cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"", 0, ""},
        {"ab" + e, 3, "ab"},
        {"ab" + e, 4, "ab" + e},
        {euro + "x", 2, ""},
        {"a" + euro + "b", 4, "a" + euro},
        {"a" + euro, 3, "a"},
        {e + e, 3, e},
    };
    for (const auto& c : cases) EXPECT_EQ(ClipUtf8(c.text, c.limit), c.clipped) << c.text << " / " << c.limit;
}

}  // namespace
}  // namespace arena::text
