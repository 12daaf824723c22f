/*
 * Tests weighted drawing from fixed seeds, so each outcome is repeatable. The table tests learn
 * the roll a seed produces, seed again with the same value, and compare the draw with the entry
 * listed for that roll. Other tests count many draws against expected shares, or check sorting,
 * empty maps and weights of zero or below. The random generator is shared static state, so each
 * test that draws from a filled map seeds it first.
 */
#include "src/rewards/weighted_randomizer.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/base/random.h"
#include "src/data/ordered_map.h"
#include "src/rewards/ads_reward.h"
#include "src/rewards/match_reward.h"

namespace arena {
namespace {

// The roll the draw will make under `seed` for bound `bound`.
int RollUnder(uint32_t seed, int bound) {
    Random::Seed(seed);
    return Random::Range(0, bound);
}

// Checks the draw against `expected[roll]` for seeds until every roll in [0, bound) was seen.
template <typename Map>
void ExpectRollTable(const Map& weights, int noResultWeight, const std::vector<std::string>& expected) {
    // The table has one entry per roll, so its size must equal the sum of the weights plus
    // noResultWeight.
    const int bound = static_cast<int>(expected.size());
    std::set<int> seen;
    for (uint32_t seed = 1; seen.size() < expected.size() && seed < 5000; ++seed) {
        const int roll = RollUnder(seed, bound);
        seen.insert(roll);
        // RollUnder used up the first number of this seed; seeding again makes TakeOne draw that
        // same number.
        Random::Seed(seed);
        WeightedRandomizer randomizer(weights);
        randomizer.noResultWeight = noResultWeight;
        EXPECT_EQ(randomizer.TakeOne(), expected[static_cast<size_t>(roll)]) << "roll " << roll;
    }
    // The loop gives up at seed 5000, so a roll that never came up is reported here instead of
    // hanging.
    EXPECT_EQ(seen.size(), expected.size()) << "not every roll came up";
}

TEST(WeightedRandomizerTest, RollWalksFromTheSmallestWeight) {
    // Map order differs from weight order: the walk goes by weight.
    const std::map<std::string, int> weights{{"six", 6}, {"one", 1}, {"three", 3}};
    ExpectRollTable(weights, 0, {"one", "three", "three", "three", "six", "six", "six", "six", "six", "six"});
}

// The bound is 1 + 2 + 2 = 5. Roll 0 gives "a", rolls 1 and 2 give "b", roll 3 equals the weight
// sum and still gives "b", and roll 4 is above it and gives nothing.
TEST(WeightedRandomizerTest, RollAboveTheSumDrawsNothingAndTheSumItselfTheLargest) {
    const OrderedMap<std::string, int> weights{{"b", 2}, {"a", 1}};
    ExpectRollTable(weights, 2, {"a", "b", "b", "b", ""});
}

TEST(WeightedRandomizerTest, DrawsComeUpInProportionToTheirWeights) {
    const std::map<std::string, int> weights{{"one", 1}, {"three", 3}, {"six", 6}};
    Random::Seed(42);
    std::map<std::string, int> counts;
    const int draws = 20000;
    for (int i = 0; i < draws; ++i)
        ++counts[WeightedRandomizer<std::map<std::string, int>>::From(weights).TakeOne()];
    EXPECT_NEAR(counts["one"] / double(draws), 0.1, 0.015);
    EXPECT_NEAR(counts["three"] / double(draws), 0.3, 0.015);
    EXPECT_NEAR(counts["six"] / double(draws), 0.6, 0.015);
}

TEST(WeightedRandomizerTest, ZeroAndNegativeWeights) {
    Random::Seed(7);
    const std::vector<std::pair<std::string, int>> single{{"only", 0}};
    const std::vector<std::pair<std::string, int>> twoZeros{{"first", 0}, {"second", 0}};
    const std::vector<std::pair<std::string, int>> negative{{"bad", -50}, {"good", 1}};
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(WeightedRandomizer(single).TakeOne(), "only");
        const std::string pick = WeightedRandomizer(twoZeros).TakeOne();
        EXPECT_TRUE(pick == "first" || pick == "second") << pick;
        EXPECT_EQ(WeightedRandomizer(negative).TakeOne(), "good") << "a negative weight counts as 0";
    }
}

TEST(WeightedRandomizerTest, EmptyMapDrawsTheEmptyValue) {
    const std::map<std::string, int> noStrings;
    const std::map<const MatchReward*, int> noPointers;
    const AdsRewardWeights noRewards;
    EXPECT_EQ(WeightedRandomizer(noStrings).TakeOne(), "");
    EXPECT_EQ(WeightedRandomizer(noPointers).TakeOne(), nullptr);
    EXPECT_EQ(WeightedRandomizer(noRewards).TakeOne(), AdsReward{});
    EXPECT_TRUE(MatchReward{}.RandomReward().currencies.empty());
}

TEST(WeightedRandomizerTest, SortIsAscendingAndKeepsMapOrderForEqualWeights) {
    // "c" stands before "b" here, so a sort that broke the tie by key would fail.
    const OrderedMap<std::string, int> weights{{"c", 5}, {"a", 1}, {"b", 5}, {"d", 0}};
    const auto sorted = WeightedRandomizer<OrderedMap<std::string, int>>::Sort(weights);
    const std::vector<std::pair<std::string, int>> expected{{"d", 0}, {"a", 1}, {"c", 5}, {"b", 5}};
    EXPECT_EQ(sorted, expected);
}

TEST(WeightedRandomizerTest, RandomRewardKeepsIdenticalCandidatesAsSeparateEntries) {
    // Two identical lines of weight 1 against one of weight 2: the pair is drawn half the time.
    AdsReward coin{{{"COIN", 10}}, {}, 1};
    AdsReward gem{{{"GEM", 1}}, {}, 2};
    const MatchReward reward{{coin, coin, gem}};
    Random::Seed(3);
    int coins = 0;
    const int draws = 10000;
    for (int i = 0; i < draws; ++i) coins += reward.RandomReward() == coin ? 1 : 0;
    // The share is (1 + 1) / 4; merging the two coins into one entry of weight 1 would give 1/3.
    EXPECT_NEAR(coins / double(draws), 0.5, 0.02);
}

}  // namespace
}  // namespace arena
