// The steps of a vote read back from the words the server sends, and what is not one.

#include <gtest/gtest.h>

#include "src/match/vote_notice.h"

namespace arena::testing {
namespace {

TEST(VoteNotice, ReadsOpenedAndClosedStepsAndLeavesOtherNoticesPlain) {
    struct Case {
        const char* text;
        bool isVote, opened, passed;
        const char* question;
        const char* caller;
        float seconds;
    };
    const Case cases[] = {
        {"vote: kick Ann (called by Bo); say /yes or /no within 30 s", true, true, false, "kick Ann", "Bo",
         30},
        {"vote: next Deathmatch on TestArena (called by Bo); say /yes or /no within 5 s", true, true, false,
         "next Deathmatch on TestArena", "Bo", 5},
        // Names may carry the server's words; the last hint and the last caller are the server's.
        {"vote: kick x; say /yes or /no within 9 s (called by Bo); say /yes or /no within 30 s", true, true,
         false, "kick x; say /yes or /no within 9 s", "Bo", 30},
        {"vote: kick x (called by y) (called by Bo (2)); say /yes or /no within 30 s", true, true, false,
         "kick x (called by y)", "Bo (2)", 30},
        {"vote passed: kick Ann (2 yes, 0 no of 2)", true, false, true, "", "", 0},
        {"vote failed: next match on TestIsland (1 yes, 2 no of 3)", true, false, false, "", "", 0},
        // Told to one caller, or said by the operator: plain notices.
        {"vote: one runs already (kick Ann; say /yes or /no within 9 s)", false, false, false, "", "", 0},
        {"vote: wait 42 s before calling another", false, false, false, "", "", 0},
        {"vote: none runs", false, false, false, "", "", 0},
        {"vote: ; say /yes or /no within 30 s", false, false, false, "", "", 0},
        {"vote: kick Ann; say /yes or /no within 30x s", false, false, false, "", "", 0},
        {"vote: kick Ann; say /yes or /no within  s", false, false, false, "", "", 0},
        {"vote: kick Ann; say /yes or /no within -3 s", false, false, false, "", "", 0},
        {"the server restarts in 5 minutes", false, false, false, "", "", 0},
        {"", false, false, false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<VoteNotice> read = VoteNotice::Read(c.text);
        ASSERT_EQ(read.has_value(), c.isVote);
        if (!read) continue;
        EXPECT_EQ(read->opened, c.opened);
        EXPECT_EQ(read->passed, c.passed);
        EXPECT_EQ(read->question, c.question);
        EXPECT_EQ(read->caller, c.caller);
        EXPECT_FLOAT_EQ(read->seconds, c.seconds);
    }
}

}  // namespace
}  // namespace arena::testing
