// The fault schedule: decisions that follow from the seed alone, rates that hold over many
// datagrams, delays inside their window, and order kept for what is not reordered.

#include <gtest/gtest.h>

#include <algorithm>

#include "tools/udp-fault-proxy/fault_schedule.h"

namespace arena::tools {
namespace {

FaultSettings Bad(uint64_t seed) {
    FaultSettings s;
    s.loss = 0.05;
    s.delayMs = 60;
    s.jitterMs = 20;
    s.duplicate = 0.01;
    s.reorder = 0.02;
    s.seed = seed;
    return s;
}

std::vector<FaultDecision> Decisions(const FaultSettings& s, uint64_t stream, int count, double gapMs) {
    FaultSchedule schedule(s, stream);
    std::vector<FaultDecision> out;
    for (int i = 0; i < count; ++i) out.push_back(schedule.Next(i * gapMs));
    return out;
}

bool Same(const std::vector<FaultDecision>& a, const std::vector<FaultDecision>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const FaultDecision& x, const FaultDecision& y) {
                          return x.dropped == y.dropped && x.duplicated == y.duplicated &&
                                 x.reordered == y.reordered && x.releaseMs == y.releaseMs;
                      });
}

TEST(FaultSchedule, TheSameSeedAndStreamGiveTheSameDecisionsWhateverTheTiming) {
    EXPECT_TRUE(Same(Decisions(Bad(7), 3, 2000, 5), Decisions(Bad(7), 3, 2000, 5)));
    EXPECT_FALSE(Same(Decisions(Bad(7), 3, 2000, 5), Decisions(Bad(8), 3, 2000, 5)));
    EXPECT_FALSE(Same(Decisions(Bad(7), 3, 2000, 5), Decisions(Bad(7), 4, 2000, 5)))
        << "flows of one seed differ";

    // Arrival times change release times, never which datagrams are dropped, doubled or held back.
    const auto slow = Decisions(Bad(7), 3, 2000, 50);
    const auto fast = Decisions(Bad(7), 3, 2000, 1);
    for (size_t i = 0; i < slow.size(); ++i) {
        ASSERT_EQ(slow[i].dropped, fast[i].dropped) << i;
        ASSERT_EQ(slow[i].duplicated, fast[i].duplicated) << i;
        ASSERT_EQ(slow[i].reordered, fast[i].reordered) << i;
    }
}

TEST(FaultSchedule, RatesHoldOverManyDatagrams) {
    constexpr int kCount = 200000;
    for (uint64_t seed : {1u, 2u, 99u}) {
        const auto d = Decisions(Bad(seed), 0, kCount, 2);
        const auto count = [&](auto pred) {
            return static_cast<double>(std::count_if(d.begin(), d.end(), pred));
        };
        const double dropped = count([](const FaultDecision& x) { return x.dropped; });
        const double kept = kCount - dropped;
        // Binomial spread at these counts is well under a tenth of each rate.
        EXPECT_NEAR(dropped / kCount, 0.05, 0.005) << seed;
        EXPECT_NEAR(count([](const FaultDecision& x) { return x.duplicated; }) / kept, 0.01, 0.001) << seed;
        EXPECT_NEAR(count([](const FaultDecision& x) { return x.reordered; }) / kept, 0.02, 0.002) << seed;
    }
}

TEST(FaultSchedule, DelaysStayInTheirWindowAndOnlyReorderedDatagramsOvertake) {
    const FaultSettings s = Bad(5);
    FaultSchedule schedule(s, 1);
    double lastInOrder = 0, minDelay = 1e9, maxDelay = 0;
    int overtaken = 0;
    for (int i = 0; i < 20000; ++i) {
        const double now = i * 0.5;  // faster than the jitter, so the order has to be kept on purpose
        const FaultDecision d = schedule.Next(now);
        if (d.dropped) {
            EXPECT_TRUE(d.releaseMs.empty());
            continue;
        }
        ASSERT_EQ(d.releaseMs.size(), d.duplicated ? 2u : 1u);
        EXPECT_GE(d.releaseMs.back(), d.releaseMs.front()) << "a copy never leaves before its original";
        const double release = d.releaseMs.front();
        if (d.reordered) {
            EXPECT_GE(release - now, s.delayMs - s.jitterMs + schedule.ReorderHoldMs());
            overtaken += release > lastInOrder;
            continue;
        }
        EXPECT_GE(release, lastInOrder) << i;
        lastInOrder = release;
        minDelay = std::min(minDelay, release - now);
        maxDelay = std::max(maxDelay, release - now);
    }
    EXPECT_GE(minDelay, s.delayMs - s.jitterMs);
    // Holding order at this rate stretches the delay past the window only a little.
    EXPECT_LT(maxDelay, s.delayMs + s.jitterMs + 5);
    EXPECT_GT(overtaken, 0) << "held-back datagrams leave after later ones";
}

TEST(FaultSchedule, NoFaultsPassesEverythingAtOnce) {
    FaultSettings clean;
    for (const FaultDecision& d : Decisions(clean, 0, 1000, 1)) {
        ASSERT_FALSE(d.dropped || d.duplicated || d.reordered);
        ASSERT_EQ(d.releaseMs.size(), 1u);
    }
    FaultSchedule schedule(clean, 0);
    EXPECT_EQ(schedule.Next(42).releaseMs.front(), 42);
}

}  // namespace
}  // namespace arena::tools
