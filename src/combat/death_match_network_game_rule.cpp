/*
 * Registers the deathmatch rule's authored fields and passes the reward list in force, with the
 * player's rank, to MatchRewardHandler.
 */
#include "src/combat/death_match_network_game_rule.h"

#include "engine/scene/ref_fields.h"
#include "src/rewards/match_reward_handler.h"

namespace arena {

void DeathMatchNetworkGameRule::Describe(Fields<DeathMatchNetworkGameRule>& f) {
    f("endMatchCountDown", &DeathMatchNetworkGameRule::endMatchCountDown);
    f("rewards", &DeathMatchNetworkGameRule::rewards);
    f("rewardTable", &DeathMatchNetworkGameRule::rewardTable);
}

ARENA_REGISTER(DeathMatchNetworkGameRule)

std::span<const MatchReward> DeathMatchNetworkGameRule::RewardsByRank() const {
    // The span views the vector it came from, so it must not outlive a change to it; without
    // either source it is empty.
    if (!rewards.empty() || rewardTable == nullptr) return rewards;
    return rewardTable->rewards;
}

void DeathMatchNetworkGameRule::SetRewards(int32_t rank) {
    MatchRewardHandler::SetRewards(rank, RewardsByRank());
}

}  // namespace arena
