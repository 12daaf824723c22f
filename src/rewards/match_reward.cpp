/*
 * Draws the reward for one rank by pairing each candidate with its randomWeight and making a
 * single weighted draw.
 */
#include "src/rewards/match_reward.h"

#include "engine/scene/ref_fields.h"
#include "src/rewards/weighted_randomizer.h"

namespace arena {

void MatchReward::Describe(Fields<MatchReward>& f) {
    f("rewards", &MatchReward::rewards);
}

ARENA_REGISTER(MatchReward)

void MatchRewardTable::Describe(Fields<MatchRewardTable>& f) {
    f("rewards", &MatchRewardTable::rewards);
}

ARENA_REGISTER(MatchRewardTable)

AdsReward MatchReward::RandomReward() const {
    // A named local is required: the randomizer keeps a reference and rejects temporaries.
    const AdsRewardWeights table = WeighAdsRewards(rewards);
    return WeightedRandomizer(table).TakeOne();
}

}  // namespace arena
