#include "src/combat/death_match_network_game_rule.h"

#include "src/rewards/match_reward_handler.h"

namespace arena {

ARENA_REGISTER(DeathMatchNetworkGameRule)

std::span<const MatchReward> DeathMatchNetworkGameRule::RewardsByRank() const {
    if (!rewards.empty() || rewardTable == nullptr) return rewards;
    return rewardTable->rewards;
}

void DeathMatchNetworkGameRule::SetRewards(int32_t rank) {
    MatchRewardHandler::SetRewards(rank, RewardsByRank());
}

}  // namespace arena
