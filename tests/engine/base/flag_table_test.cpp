// The flag table: every kind's reading and range, the error lines, the command line and a key=value
// source through the same table, and the help layout.

#include "engine/base/flag_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace arena::testing {
namespace {

// The enumerators stand in the order of the words given to --mode in Table(), and nothing else
// there links the two: "fast" is word 1 and Fast is 1. Reordering one without the other would
// store the wrong mode.
enum class Mode { Slow, Fast };

// The initial values are part of the tests: a flag that is left out or refused must not change
// them, which is checked with name at "" and count at 3.
struct Options {
    bool verbose = false;
    int count = 3;
    // An optional member keeps a flag that was left out apart from one that was given, which a
    // plain int or string can't do; label relies on this for an empty text.
    std::optional<int> port;
    double seconds = 0;
    std::string name;
    std::optional<std::string> label;
    Mode mode = Mode::Slow;
    std::vector<std::string> names;
};

// Built on the first call and then shared by the tests that use it. It is const, and Parse and Set
// write to the Options they are handed, so one test can't change the table for another.
const FlagTable<Options>& Table() {
    static const FlagTable<Options> table = {
        {FlagSpec::Switch("--verbose", "say more").Alias("-v"), Into(&Options::verbose)},
        {FlagSpec::Int("--count", "N", 1, 10, "how many"), Into(&Options::count)},
        {FlagSpec::Int("--port", "N", 1, 65535, "where").What("a port"), Into(&Options::port)},
        {FlagSpec::Seconds("--seconds", "how long,\nat most a day"), Into(&Options::seconds)},
        {FlagSpec::Text("--name", "NAME", "who").Length(1, 8), Into(&Options::name)},
        {FlagSpec::Text("--label", "TEXT", "what"), Into(&Options::label)},
        {FlagSpec::Choice("--mode", "MODE", {"slow", "fast"}, "how"), Into(&Options::mode)},
        {FlagSpec::List("--names", "A,B", ',', "whom"), Into(&Options::names)},
    };
    return table;
}

// Reads values straight from a spec, without a table. OutOfRange means a well-formed number beyond
// the limits, even one far too long for an int; "2.5" or "5x" for an Int is Malformed. Length,
// choice and list faults count as Malformed too, as do "nan" and "inf" for a Float.
TEST(FlagTable, EachKindReadsItsValueAndTellsMalformedFromOutOfRange) {
    const struct {
        FlagSpec spec;
        std::string text;
        FlagStatus status;
    } cases[] = {
        {FlagSpec::Int("--n", "N", 0, 10, ""), "10", FlagStatus::Ok},
        {FlagSpec::Int("--n", "N", 0, 10, ""), " +7 ", FlagStatus::Ok},
        {FlagSpec::Int("--n", "N", 0, 10, ""), "11", FlagStatus::OutOfRange},
        {FlagSpec::Int("--n", "N", 0, 10, ""), "-1", FlagStatus::OutOfRange},
        {FlagSpec::Int("--n", "N", 0, 10, ""), "99999999999999999999", FlagStatus::OutOfRange},
        {FlagSpec::Int("--n", "N", 0, 10, ""), "2.5", FlagStatus::Malformed},
        {FlagSpec::Int("--n", "N", 0, 10, ""), "5x", FlagStatus::Malformed},
        {FlagSpec::Int("--n", "N", 0, 10, ""), "", FlagStatus::Malformed},
        {FlagSpec::Int("--n", "N", 0, kNoLimit, ""), "2147483647", FlagStatus::Ok},
        {FlagSpec::Int("--n", "N", 0, kNoLimit, ""), "2147483648", FlagStatus::OutOfRange},
        {FlagSpec::Float("--f", "F", 0.05, 60, ""), "0.05", FlagStatus::Ok},
        {FlagSpec::Float("--f", "F", 0.05, 60, ""), "1e1", FlagStatus::Ok},
        {FlagSpec::Float("--f", "F", 0.05, 60, ""), "0.01", FlagStatus::OutOfRange},
        {FlagSpec::Float("--f", "F", 0.05, 60, ""), "nan", FlagStatus::Malformed},
        {FlagSpec::Float("--f", "F", 0.05, 60, ""), "inf", FlagStatus::Malformed},
        {FlagSpec::Float("--f", "F", 0, 1, "").AboveMin(), "0", FlagStatus::OutOfRange},
        {FlagSpec::Text("--t", "T", "").Length(1, 3), "abc", FlagStatus::Ok},
        {FlagSpec::Text("--t", "T", "").Length(1, 3), "", FlagStatus::Malformed},
        {FlagSpec::Text("--t", "T", "").Length(1, 3), "abcd", FlagStatus::Malformed},
        {FlagSpec::Choice("--c", "C", {"a", "b"}, ""), "b", FlagStatus::Ok},
        {FlagSpec::Choice("--c", "C", {"a", "b"}, ""), "B", FlagStatus::Malformed},
        {FlagSpec::List("--l", "L", '|', ""), "a|b", FlagStatus::Ok},
        {FlagSpec::List("--l", "L", '|', ""), "a||b", FlagStatus::Malformed},
        {FlagSpec::List("--l", "L", '|', ""), "a|", FlagStatus::Malformed},
        {FlagSpec::Switch("--s", ""), "", FlagStatus::Ok},
        {FlagSpec::Switch("--s", ""), "false", FlagStatus::Ok},
        {FlagSpec::Switch("--s", ""), "maybe", FlagStatus::Malformed},
    };
    for (const auto& c : cases) {
        // A fresh value for each case, so nothing read earlier carries over. Just the status is
        // compared here; the values are checked by the tests that parse into Options.
        FlagValue value;
        EXPECT_EQ(ReadFlagValue(c.spec, c.text, value), c.status) << c.spec.name << " '" << c.text << "'";
    }
}

// The wording follows the spec: limits give "0-64", kNoLimit turns them into ">= 0", and What
// replaces the noun, as in "a port 1-65535". A Text flag reports a byte count instead of the text,
// so "" gives "got 0". With What and no upper length limit, both the range and the "got" part are
// left out.
TEST(FlagTable, ErrorLinesNameTheFlagWhatItNeedsAndWhatCame) {
    const struct {
        FlagSpec spec;
        std::string text;
        std::string error;
    } cases[] = {
        {FlagSpec::Int("--bots", "N", 0, 64, ""), "65", "--bots needs a whole number 0-64, got '65'"},
        {FlagSpec::Int("--port", "N", 1, 65535, "").What("a port"), "0",
         "--port needs a port 1-65535, got '0'"},
        {FlagSpec::Int("--seed", "N", 0, kNoLimit, ""), "-3", "--seed needs a whole number >= 0, got '-3'"},
        {FlagSpec::Seconds("--duration", ""), "soon", "--duration needs 0-86400 seconds, got 'soon'"},
        {FlagSpec::Float("--scale", "S", 0.01, 1, ""), "2", "--scale needs a number 0.01-1, got '2'"},
        {FlagSpec::Text("--name", "NAME", "").Length(1, 64), "", "--name needs 1-64 bytes, got 0"},
        {FlagSpec::Text("--profile", "DIR", "").Length(1, SIZE_MAX).What("a folder"), "",
         "--profile needs a folder"},
        {FlagSpec::Choice("--behaviour", "B", {"idle", "wander", "fight"}, ""), "x",
         "--behaviour needs idle, wander or fight, got 'x'"},
        {FlagSpec::List("--rules", "NAME,NAME", ',', ""), ",a",
         "--rules needs NAME,NAME without empty names, got ',a'"},
    };
    for (const auto& c : cases) EXPECT_EQ(FlagValueError(c.spec, c.text), c.error);
}

TEST(FlagTable, ACommandLineFillsTheOptionsByTheMembersTypes) {
    Options o;
    std::string error;
    std::vector<std::string> seen;
    // Reading starts at index 1, past the program name. -v takes no value, so the "--count" after
    // it is read as the next flag, while --label takes the empty argument that follows it as its
    // value.
    ASSERT_TRUE(Table().Parse({"prog", "-v", "--count", "7", "--port", "80", "--seconds", "1.5", "--label",
                               "", "--mode", "fast", "--names", "a,b"},
                              1, o, error, {}, &seen))
        << error;
    EXPECT_TRUE(o.verbose);
    EXPECT_EQ(o.count, 7);
    EXPECT_EQ(o.port, 80);
    EXPECT_DOUBLE_EQ(o.seconds, 1.5);
    // An optional without a value never equals "", so this also proves that label was set.
    EXPECT_EQ(o.label, "") << "given, though empty";
    EXPECT_EQ(o.mode, Mode::Fast);
    EXPECT_EQ(o.names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"--verbose", "--count", "--port", "--seconds", "--label",
                                              "--mode", "--names"}))
        << "by the flag's name, whichever name was given";
    EXPECT_EQ(o.name, "") << "what was not given keeps the struct's default";
}

TEST(FlagTable, ACommandLineStopsAtTheFirstFaultUnlessTheRulesTakeIt) {
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"p", "--frob"}, "unknown argument '--frob' (see --help)"},
        {{"p", "--count"}, "--count needs a value (N)"},
        {{"p", "--count", "11", "--verbose"}, "--count needs a whole number 1-10, got '11'"},
        {{"p", "--name", "far too long"}, "--name needs 1-8 bytes, got 12"},
    };
    for (const auto& c : cases) {
        // New Options for each case, so verbose can have been set just by that case's own line.
        // This matters for "--count 11 --verbose", where the switch comes after the fault.
        Options o;
        std::string error;
        EXPECT_FALSE(Table().Parse(c.args, 1, o, error)) << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(o.verbose) << "nothing after the fault is read";
    }

    Options o;
    std::string error;
    std::vector<std::string> unknown;
    std::string rangeFlag, rangeText;
    FlagLineRules rules;
    rules.unknown = &unknown;
    // Gets the spec and the raw text of the refused value. It writes to locals captured by
    // reference, so they have to outlive the Parse call below.
    rules.outOfRange = [&](const FlagSpec& spec, const std::string& text) {
        rangeFlag = std::string(spec.name);
        rangeText = text;
    };
    // "stray" goes into unknown and reading continues, so the -v after it still takes effect. The
    // 0 lies below count's minimum of 1, and Parse returns false for it even though the callback
    // is set.
    EXPECT_FALSE(Table().Parse({"p", "stray", "-v", "--count", "0"}, 1, o, error, rules));
    EXPECT_EQ(unknown, std::vector<std::string>{"stray"});
    EXPECT_TRUE(o.verbose);
    EXPECT_EQ(rangeFlag, "--count");
    EXPECT_EQ(rangeText, "0");
    EXPECT_EQ(o.count, 3) << "a refused value is not stored";
}

// FindKey looks a flag up by its name without the dashes, and Set reads and stores through the
// same entry as the command line. "count" therefore keeps its range of 1-10 and its error wording.
TEST(FlagTable, AKeyValueSourceSetsTheSameFlagsByTheirKeys) {
    Options o;
    std::string error;
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"count", "9"}, {"verbose", "true"}, {"names", "x"}, {"seconds", "90"}};
    for (const auto& [key, value] : lines) {
        const Flag<Options>* flag = Table().FindKey(key);
        // The flag is dereferenced on the next line, so a null must end the test here.
        ASSERT_NE(flag, nullptr) << key;
        ASSERT_EQ(Table().Set(*flag, value, o, error), FlagStatus::Ok) << error;
    }
    EXPECT_EQ(o.count, 9);
    EXPECT_TRUE(o.verbose);
    EXPECT_EQ(o.names, std::vector<std::string>{"x"});
    EXPECT_DOUBLE_EQ(o.seconds, 90);
    EXPECT_EQ(Table().FindKey("--count"), nullptr) << "keys have no dashes";
    // The loop above already found "count", so the pointer can be dereferenced directly.
    EXPECT_EQ(Table().Set(*Table().FindKey("count"), "12", o, error), FlagStatus::OutOfRange);
    EXPECT_EQ(error, "--count needs a whole number 1-10, got '12'");
}

TEST(FlagTable, HelpPadsTheNamesToAColumnAndIndentsContinuedLines) {
    // With a column of 20, two spaces, "--seconds" (9), a space and "SECONDS" (7) make 19, so one
    // space of padding follows. The newline inside the help text starts a line indented by 20
    // spaces.
    EXPECT_EQ(FlagHelpLines(Table().Find("--seconds")->spec, 20),
              "  --seconds SECONDS how long,\n"
              "                    at most a day\n");
    // The alias finds the same flag, and the help shows it under its own name. A switch has no
    // value word, so 9 spaces fill the column: 2 + 9 + 9 = 20.
    EXPECT_EQ(FlagHelpLines(Table().Find("-v")->spec, 20), "  --verbose         say more\n");
    const std::string usage = Table().Usage(20);
    // The trailing space in the searched text keeps "--name" from being found inside "--names".
    for (const Flag<Options>& f : Table().Flags())
        EXPECT_NE(usage.find("  " + std::string(f.spec.name) + " "), std::string::npos) << f.spec.name;
}

}  // namespace
}  // namespace arena::testing
