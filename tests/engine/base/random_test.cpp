/*
 * Checks the bounds, spread and repeatability of the random helpers, which all draw from one
 * shared generator. Tests whose outcome depends on the draws call Random::Seed first, so the
 * statistical checks give the same result on every run and do not depend on test order. Changing
 * how many numbers a helper consumes shifts later draws and can break the pinned values.
 */
#include "engine/base/random.h"
#include "tests/engine/base/printers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <vector>

namespace arena {
namespace {

TEST(Random, IntRangeExcludesTheUpperBoundAndHitsEveryValue) {
    Random::Seed(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
    // With the upper bound excluded, 4 is the one value left in this range.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Random::Range(4, 5), 4);
}

TEST(Random, IntRangeWithEmptyOrFullSpan) {
    EXPECT_EQ(Random::Range(5, 5), 5);
    // Reversed bounds count as an empty range and give the first argument, just as equal bounds
    // do.
    EXPECT_EQ(Random::Range(5, -3), 5);
    Random::Seed(2);
    bool negative = false, positive = false;
    for (int i = 0; i < 200; ++i) {
        // The span is 2^32 - 1, too wide for an int, so computing max - min in signed arithmetic
        // would overflow.
        const int v = Random::Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(Random, IntRangeIsEvenlySpread) {
    Random::Seed(3);
    int counts[3] = {};
    constexpr int kDraws = 30000;
    // The draw is used as an index, so a returned 3 would write past the array.
    for (int i = 0; i < kDraws; ++i) ++counts[Random::Range(0, 3)];
    // Each count should be near 10000 and may miss by 1000. The standard deviation is about 82, so
    // an even generator passes easily.
    for (int c : counts) EXPECT_NEAR(c, kDraws / 3, kDraws / 30);  // within 10%
}

TEST(Random, FloatRangeStaysInsideBothEnds) {
    Random::Seed(4);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 20000; ++i) {
        const float v = Random::Range(0.1f, 0.3f);
        ASSERT_GE(v, 0.1f);
        ASSERT_LE(v, 0.3f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        const float u = Random::Value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
    // About 100 of the 20000 draws should fall within 0.001 of each end.
    EXPECT_LT(lo, 0.101f);
    EXPECT_GT(hi, 0.299f);
    EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
    // Unlike the integer overload, reversed float bounds still give a value between the two.
    const float swapped = Random::Range(3.0f, 1.0f);
    EXPECT_TRUE(swapped >= 1.0f && swapped <= 3.0f);
}

TEST(Random, FloatRangeReturnsBothEnds) {
    // Between two neighbouring floats every draw rounds to one end, so both must come up; a
    // half-open range would never return the upper one.
    const float lo = 1.0f, hi = std::nextafter(1.0f, 2.0f);
    Random::Seed(6);
    int low = 0, high = 0;
    for (int i = 0; i < 200; ++i) {
        const float v = Random::Range(lo, hi);
        ASSERT_TRUE(v == lo || v == hi) << v;
        (v == lo ? low : high)++;
    }
    EXPECT_GT(low, 50);
    EXPECT_GT(high, 50);
}

TEST(Random, SeedMakesDrawsRepeat) {
    auto draw = [] {
        std::vector<float> v;
        // Mixing the three kinds of draw also shows that each consumes the same amount of the
        // generator on a repeat.
        for (int i = 0; i < 20; ++i) {
            v.push_back(static_cast<float>(Random::Range(0, 1000)));
            v.push_back(Random::Range(-5.0f, 5.0f));
            v.push_back(Random::OnUnitSphere().x);
        }
        return v;
    };
    Random::Seed(1234);
    const auto a = draw();
    Random::Seed(1234);
    EXPECT_EQ(draw(), a);
    Random::Seed(1235);
    EXPECT_NE(draw(), a);
    // Pinned: the draws are our own mapping of std::mt19937 (fully specified by the standard),
    // not a library distribution, so every platform gets these. mt19937(42) first gives
    // 1608637542, below the rejection limit, and 1608637542 % 100 == 42.
    Random::Seed(42);
    EXPECT_EQ(Random::Range(0, 100), 42);
    std::mt19937 reference(42);
    // Skips the number used by the Range(0, 100) call above, so both generators stand at the same
    // place for the next line.
    reference();
    EXPECT_EQ(Random::Range(10, 20), 10 + static_cast<int>(reference() % 10));
}

TEST(Random, PointsLieInsideOrOnTheirShapes) {
    Random::Seed(5);
    for (int i = 0; i < 2000; ++i) {
        EXPECT_LE(Random::InsideUnitCircle().SqrMagnitude(), 1.0f + 1e-6f);
        EXPECT_LE(Random::InsideUnitSphere().SqrMagnitude(), 1.0f + 1e-6f);
        EXPECT_NEAR(Random::OnUnitSphere().Magnitude(), 1.0f, 1e-5f);
    }
    // Even over the area: about a quarter of the disc lies inside radius 0.5.
    int inner = 0;
    // The squared length is compared with 0.5 squared. Picking the radius evenly would crowd the
    // centre and put about 4000 points here instead of 2000.
    for (int i = 0; i < 8000; ++i) inner += Random::InsideUnitCircle().SqrMagnitude() < 0.25f;
    EXPECT_NEAR(inner, 2000, 200);
}

TEST(Random, EngineIsTheSharedGenerator) {
    Random::Seed(9);
    const uint32_t first = Random::Engine()();
    Random::Seed(9);
    // The seeded engine must start exactly like a fresh mt19937, with no numbers discarded first.
    EXPECT_EQ(std::mt19937(9)(), first);
}

}  // namespace
}  // namespace arena
