#pragma once
// SimpleMatchRule: a complete game rule without fighting. Its options are authored, so the rule
// assets of the three modes can run on it until their own classes exist: bots are clones of the
// manager's player template, respawns are always allowed, and the match ends by the base rule's
// time, kill and score limits.

#include <cstdint>
#include <string>

#include "src/match/base_network_game_rule.h"

namespace arena {

class SimpleMatchRule : public BaseNetworkGameRule {
    ARENA_OBJECT(SimpleMatchRule, BaseNetworkGameRule)
public:
    bool hasOptionBotCount = true;
    bool hasOptionMatchTime = true;
    bool hasOptionMatchKill = true;
    bool hasOptionMatchScore = true;
    bool showZeroCountersWhenDead = false;  ///< the dead show 0 for all four counters
    std::string botNamePrefix = "Bot";      ///< bots are named "<prefix> <n>", n from 1

    static void Describe(Fields<SimpleMatchRule>& f) {
        f("hasOptionBotCount", &SimpleMatchRule::hasOptionBotCount);
        f("hasOptionMatchTime", &SimpleMatchRule::hasOptionMatchTime);
        f("hasOptionMatchKill", &SimpleMatchRule::hasOptionMatchKill);
        f("hasOptionMatchScore", &SimpleMatchRule::hasOptionMatchScore);
        f("showZeroCountersWhenDead", &SimpleMatchRule::showZeroCountersWhenDead);
        f("botNamePrefix", &SimpleMatchRule::botNamePrefix);
    }

    BaseNetworkGameCharacter* NewBot() override;
    /// Logs the end once per match; the manager tells the clients.
    void EndMatch() override;
    bool HasOptionBotCount() const override { return hasOptionBotCount; }
    bool HasOptionMatchTime() const override { return hasOptionMatchTime; }
    bool HasOptionMatchKill() const override { return hasOptionMatchKill; }
    bool HasOptionMatchScore() const override { return hasOptionMatchScore; }
    bool ShowZeroScoreWhenDead() const override { return showZeroCountersWhenDead; }
    bool ShowZeroKillCountWhenDead() const override { return showZeroCountersWhenDead; }
    bool ShowZeroAssistCountWhenDead() const override { return showZeroCountersWhenDead; }
    bool ShowZeroDieCountWhenDead() const override { return showZeroCountersWhenDead; }
    bool CanCharacterRespawn(BaseNetworkGameCharacter&, const RespawnParams&) override { return true; }
    bool RespawnCharacter(BaseNetworkGameCharacter&, const RespawnParams&) override { return true; }
    void StartMatch(BaseNetworkGameManager& manager) override;
    /// The mode has no client-side objects.
    void InitialClientObjects(NetManager&) override {}

private:
    int32_t botsMade = 0;
    bool endAnnounced = false;
};

}  // namespace arena
