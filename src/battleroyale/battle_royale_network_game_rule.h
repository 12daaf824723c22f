#pragma once
// BattleRoyaleNetworkGameRule: the battle-royale mode. The endless mode's templates, bots and
// start weapons, with no time, kill or score limit; characters spawn only while players gather,
// bots fill the room once when the gathering ends, the match ends when at most one character is
// alive and nobody is aboard the spawner (the survivor is told rank 1), and the host stops a
// countdown later. A player's rank draws its match reward.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/scene/timed_routine.h"
#include "src/combat/io_network_game_rule.h"
#include "src/rewards/match_reward.h"

namespace arena {

class BattleRoyaleNetworkGameRule : public IONetworkGameRule {
    ARENA_OBJECT(BattleRoyaleNetworkGameRule, IONetworkGameRule)
public:
    int32_t fillBots = 10;           ///< the most bots added to a match
    int32_t endMatchCountDown = 10;  ///< seconds between the end and stopping the host
    std::vector<MatchReward> rewards;  ///< by rank, rewards[rank - 1]
    /// A shared table ("@Name") used when `rewards` is empty.
    MatchRewardTable* rewardTable = nullptr;

    static void Describe(Fields<BattleRoyaleNetworkGameRule>& f);

    /// Seconds left before the host stops; set by the end-of-match countdown.
    int32_t EndMatchCountingDown() const { return endMatchCountingDown; }

    /// The player's own device: records the reward of `rank` unless one is already pending.
    void SetRewards(int32_t rank);
    /// The reward tables in force: `rewards`, else the shared table's.
    std::span<const MatchReward> RewardsByRank() const;

    void EndMatch() override;
    bool HasOptionBotCount() const override { return false; }
    bool HasOptionMatchTime() const override { return false; }
    bool HasOptionMatchKill() const override { return false; }
    bool HasOptionMatchScore() const override { return false; }
    bool ShowZeroScoreWhenDead() const override { return false; }
    bool ShowZeroKillCountWhenDead() const override { return false; }
    bool ShowZeroAssistCountWhenDead() const override { return false; }
    bool ShowZeroDieCountWhenDead() const override { return false; }
    /// True only while players gather; afterwards the spawner drop puts characters into play.
    bool RespawnCharacter(BaseNetworkGameCharacter& character, const RespawnParams& extraParams) override;
    /// Fills the room with bots once, when the gathering ends (called by the gameplay manager).
    void AddBots() override;
    /// Server, every frame: ends the match once at most one character is alive and all dropped.
    void OnUpdate() override;
    void StartMatch(BaseNetworkGameManager& manager) override;
    /// A player who leaves while in play is ranked as a death is, so no place goes missing.
    void OnCharacterLeft(BaseNetworkGameCharacter& character) override;

private:
    TimedRoutine EndMatchRoutine();

    int32_t endMatchCountingDown = 0;
};

}  // namespace arena
