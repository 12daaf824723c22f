// The --script file's steps: what each line reads as, and the lines that are refused.

#include "apps/arena/client_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace arena::client {
namespace {

// A click line may end in a number, which becomes the index, while a type line keeps its text
// whole: "type Erin Cole" gives "Erin Cole", inner space included.
TEST(ClientScript, ReadsEachActionSkippingCommentsAndBlankLines) {
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(
        ParseClientScript("# into the menu\n\n  click Play \nclick MenuWeaponEntry 2\ntype Erin Cole\n"
                          "key backspace\nwait 1.5\n",
                          steps, error))
        << error;
    // The text has seven lines; the comment and the blank one give no step, so the positions below
    // count steps, not lines. The assert stops the test before a shorter vector could be indexed.
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].action, ScriptStep::Action::Click);
    EXPECT_EQ(steps[0].argument, "Play");
    // "click Play" carries no number, so the index is 1, the first match.
    EXPECT_EQ(steps[0].index, 1);
    EXPECT_EQ(steps[1].argument, "MenuWeaponEntry");
    EXPECT_EQ(steps[1].index, 2);
    EXPECT_EQ(steps[2].action, ScriptStep::Action::Type);
    EXPECT_EQ(steps[2].argument, "Erin Cole");
    EXPECT_EQ(steps[3].action, ScriptStep::Action::Key);
    EXPECT_EQ(steps[4].action, ScriptStep::Action::Wait);
    EXPECT_DOUBLE_EQ(steps[4].seconds, 1.5);
}

TEST(ClientScript, RefusesALineItCannotPlayNamingIt) {
    // The first row's opening line is good, yet the whole parse fails, and its message counts
    // lines from 1.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"click Play\njump\n", "script line 2: 'jump' needs an argument"},
        {"press Play\n", "unknown action 'press'"},
        {"key space\n", "key needs escape, return or backspace, got 'space'"},
        {"wait soon\n", "wait needs seconds 0-3600, got 'soon'"},
        {"wait 4000\n", "wait needs seconds 0-3600"},
        {"click Entry 0\n", "click needs NAME or NAME N"},
        {"type 0123456789012345678901234567890123\n", "the text is too long"},
    };
    for (const auto& c : cases) {
        std::vector<ScriptStep> steps;
        std::string error;
        EXPECT_FALSE(ParseClientScript(c.text, steps, error)) << c.text;
        // Searched as a part of the error, so a row may leave out the line prefix or the tail.
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
    }
}

}  // namespace
}  // namespace arena::client
