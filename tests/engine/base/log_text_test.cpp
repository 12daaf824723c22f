/*
 * Checks that ForLog turns arbitrary bytes into one quoted, printable piece of text of bounded
 * length, first against a table of exact outputs and then with a large input at the default limit.
 */
#include "engine/base/log_text.h"

#include <gtest/gtest.h>

#include <string>

namespace arena::text {
namespace {

// The input is a std::string so that it can hold a nul. A cut text reports the bytes left out, as
// in 40000 - 4 = 39996; text exactly at the limit gets no suffix.
struct LogTextCase {
    std::string input;
    size_t limit;
    const char* expected;
};

TEST(LogText, EscapesEveryByteThatCouldBreakOrForgeALineAndCutsLongText) {
    const LogTextCase cases[] = {
        {"alice", 48, "\"alice\""},
        {"", 48, "\"\""},
        {"a\n12:00:00.000 error [NetManager] forged", 48,
         "\"a\\n12:00:00.000 error [NetManager] forged\""},
        {"cr\r\ttab", 48, "\"cr\\r\\ttab\""},
        {std::string("nul\0end", 7), 48, "\"nul\\0end\""},
        {"\x1b[2Jwiped\x7f", 48, "\"\\x1B[2Jwiped\\x7F\""},
        {"say \"hi\" \\ bye", 48, "\"say \\\"hi\\\" \\\\ bye\""},
        {"caf\xC3\xA9", 48, "\"caf\\xC3\\xA9\""},
        {std::string(40000, 'x'), 4, "\"xxxx\"...+39996 bytes"},
        {"abcd", 4, "\"abcd\""},
    };
    for (const LogTextCase& c : cases) EXPECT_EQ(ForLog(c.input, c.limit), c.expected) << c.input.substr(0, 20);
}

TEST(LogText, DefaultLimitKeepsALineShort) {
    const std::string out = ForLog(std::string(32 * 1024, '\n'));
    // An escape such as \x1B takes four characters for one byte; the extra 32 leave room for the
    // quotes and the suffix.
    EXPECT_LT(out.size(), 4 * kLogTextLimit + 32);
    EXPECT_EQ(out.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace arena::text
