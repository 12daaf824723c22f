/*
 * Draws one of a rank's candidates by weight.
 */
#include "src/rewards/match_reward.h"

#include "src/rewards/weighted_randomizer.h"

namespace arena {

ARENA_REGISTER(MatchReward)
ARENA_REGISTER(MatchRewardTable)

AdsReward MatchReward::RandomReward() const {
    // A named local, because the randomizer keeps a reference and refuses temporaries.
    const AdsRewardWeights table = WeighAdsRewards(rewards);
    return WeightedRandomizer(table).TakeOne();
}

}  // namespace arena
