// The lab's statistics: when a paired difference counts as beyond the noise, and the interval of
// a share over matches.

#include <gtest/gtest.h>

#include "apps/arena-balance/lab_stats.h"

namespace arena::lab {
namespace {

TEST(LabStats, APairedDifferenceIsBeyondTheNoiseOnlyWhenItStandsOutOfItsSpread) {
    struct Case {
        const char* what;
        std::vector<double> base, change;
        bool beyond;
    };
    const Case cases[] = {
        {"nothing changed", {1, 5, 3, 8}, {1, 5, 3, 8}, false},
        {"every pair moved by one", {1, 5, 3, 8}, {2, 6, 4, 9}, true},
        {"a small shift inside wide noise", {1, 5, 3, 8, 2, 7}, {4, 2, 6, 5, 3, 8}, false},
        {"a clear shift over some noise", {10, 12, 11, 9, 10, 12}, {20, 21, 23, 19, 22, 20}, true},
        {"one pair says nothing", {1}, {5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Paired(c.base, c.change).beyondNoise, c.beyond);
    }
}

TEST(LabStats, AShareIsOfTheWholeRunWithAnIntervalFromTheMatchesSpread) {
    // Two matches: 2 of 10 kills, then 6 of 10.
    const Estimate e = Share({2, 6}, {10, 10});
    EXPECT_DOUBLE_EQ(e.value, 0.4);
    EXPECT_LT(e.low, 0.4);
    EXPECT_GT(e.high, 0.4);
    const Estimate steady = Share({4, 4}, {10, 10});
    EXPECT_DOUBLE_EQ(steady.low, 0.4) << "matches that agree leave no spread";
    EXPECT_DOUBLE_EQ(Share({0, 0}, {0, 0}).value, 0) << "no kills: no share";
}

}  // namespace
}  // namespace arena::lab
