// The frame watch's rule: busy once a second's 95th-percentile frame is over the budget, calm
// again only after three calm seconds in a row, and never busy for a long frame or two.

#include <gtest/gtest.h>

#include <vector>

#include "apps/arena-server/frame_budget.h"

namespace arena::server {
namespace {

/// Feeds a window of 30 frames of `ms` each, `longFrames` of them at `longMs`; the changes seen.
int Window(FrameBudget& budget, double ms, int longFrames = 0, double longMs = 0) {
    int changes = 0;
    for (int i = 0; i < 30; ++i) changes += budget.Add((i < longFrames ? longMs : ms) / 1000) ? 1 : 0;
    return changes;
}

TEST(FrameBudgetTest, BusyWhileASecondsFramesAreOverTheBudgetCalmAfterThreeCalmSeconds) {
    FrameBudget budget;
    budget.budgetSeconds = 0.016;
    EXPECT_EQ(Window(budget, 8, 2, 200), 0) << "two long frames (a scene load) are not a trend";
    EXPECT_FALSE(budget.Busy());
    EXPECT_EQ(Window(budget, 8, 3, 40), 1) << "three in thirty reach the 95th percentile";
    EXPECT_TRUE(budget.Busy());
    EXPECT_NEAR(budget.WindowP95(), 0.040, 1e-9);

    struct Step {
        double ms;
        bool busy;
    };
    // Under 80 % of the budget three seconds in a row; a second between 80 % and the budget
    // starts the count again.
    const std::vector<Step> steps = {{10, true}, {10, true},  {14, true},  {10, true},
                                     {10, true}, {10, false}, {12, false}, {17, true}};
    for (size_t i = 0; i < steps.size(); ++i) {
        Window(budget, steps[i].ms);
        EXPECT_EQ(budget.Busy(), steps[i].busy) << "second " << i;
    }
}

TEST(FrameBudgetTest, ABudgetOfZeroIsNeverBusy) {
    FrameBudget budget;
    budget.budgetSeconds = 0;
    EXPECT_EQ(Window(budget, 500), 0);
    EXPECT_FALSE(budget.Busy());
}

}  // namespace
}  // namespace arena::server
