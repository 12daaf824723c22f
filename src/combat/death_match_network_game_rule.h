#pragma once
// DeathMatchNetworkGameRule: the deathmatch. The endless mode's bots, templates and start weapons,
// with a time and a kill limit, counters shown as they are, and respawns that keep everything. A
// player's place on the final score table draws its match reward.

#include <cstdint>
#include <span>
#include <vector>

#include "src/combat/io_network_game_rule.h"
#include "src/rewards/match_reward.h"

namespace arena {

class DeathMatchNetworkGameRule : public IONetworkGameRule {
    ARENA_OBJECT(DeathMatchNetworkGameRule, IONetworkGameRule)
public:
    // Authored for an end-of-match countdown, which this mode does not run: a finished
    // deathmatch stays on its end screen (the dedicated server's match cycle moves on).
    int32_t endMatchCountDown = 10;     ///< seconds
    std::vector<MatchReward> rewards;  ///< by rank, rewards[rank - 1]
    /// A shared table ("@Name") used when `rewards` is empty.
    MatchRewardTable* rewardTable = nullptr;

    static void Describe(Fields<DeathMatchNetworkGameRule>& f);

    /// The player's own device, at the match's end: records the reward of its place `rank` on
    /// the final score table unless one is already pending.
    void SetRewards(int32_t rank);
    /// The reward tables in force: `rewards`, else the shared table's.
    std::span<const MatchReward> RewardsByRank() const;

    /// Seconds left on the end-of-match countdown; stays 0 since the countdown is not run.
    int32_t EndMatchCountingDown() const { return endMatchCountingDown; }

    void EndMatch() override {}
    bool HasOptionMatchTime() const override { return true; }
    bool HasOptionMatchKill() const override { return true; }
    bool ShowZeroScoreWhenDead() const override { return false; }
    bool ShowZeroKillCountWhenDead() const override { return false; }
    bool ShowZeroAssistCountWhenDead() const override { return false; }
    bool ShowZeroDieCountWhenDead() const override { return false; }
    /// Score, kills, level and stats carry over: always true, nothing changes.
    bool RespawnCharacter(BaseNetworkGameCharacter&, const RespawnParams&) override { return true; }

private:
    int32_t endMatchCountingDown = 0;
};

}  // namespace arena
