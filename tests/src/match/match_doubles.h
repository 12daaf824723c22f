#pragma once
// Concrete stand-ins for the match spine's abstract classes, so its tests (and benchmarks and fuzz
// targets) run without the fighting character: a scored character that is dead when told, a
// manager whose clients join by name, and a rule whose options are set by the caller.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/event.h"
#include "src/match/base_network_game_character.h"
#include "src/match/base_network_game_manager.h"
#include "src/match/base_network_game_rule.h"

namespace arena {

/// A scored character with nothing but the base's synced name and counters.
class TestScoredCharacter : public BaseNetworkGameCharacter {
    ARENA_OBJECT(TestScoredCharacter, BaseNetworkGameCharacter)
public:
    bool dead = false;  ///< what IsDead answers; local to each process, not replicated

    bool IsDead() const override { return dead; }
};

/// The join request of TestGameManager: the player's name only, the first field of the game's
/// join message, so its server reads either (it ignores what follows the name).
struct NameJoinMessage final : NetMessage {
    std::string playerName;

    void Serialize(NetWriter& w) const override { w.WriteString(playerName); }
    bool Deserialize(NetReader& r) override {
        playerName = r.ReadString();
        return r.Ok();
    }
};

/// A client joins with a NameJoinMessage; the server clones the player template (which carries a
/// BaseNetworkGameCharacter) and names it. Received score tables and kill notices are kept and
/// raised as events.
class TestGameManager : public BaseNetworkGameManager {
    ARENA_OBJECT(TestGameManager, BaseNetworkGameManager)
public:
    /// Longest player name kept; longer ones are cut (at a character boundary).
    static constexpr size_t kMaxPlayerNameBytes = 64;

    std::string joinName;  ///< the name this client joins with; "" = the profile's name

    /// Client: the last score table received.
    const std::vector<NetworkGameScore>& LastScores() const { return lastScores; }
    Event<const std::vector<NetworkGameScore>&> scoresReceived;
    Event<const std::string&, const std::string&, const std::string&> killNotified;

protected:
    BaseNetworkGameCharacter* NewCharacter(NetReader& extraMessageReader) override;
    void UpdateScores(const std::vector<NetworkGameScore>& scores) override;
    void KillNotify(const std::string& killerName, const std::string& victimName,
                    const std::string& weaponId) override;
    void OnClientConnect(NetConnection& connection) override;
    void OnClientSceneChanged(NetConnection& connection) override;

private:
    /// Says ready and, unless this client has a player already, asks for one with the join message.
    void Join();

    std::vector<NetworkGameScore> lastScores;
};

/// A rule whose options are fields: bots are clones of the manager's player template, respawns
/// are always allowed, and the match ends by the base rule's time, kill and score limits.
class TestMatchRule : public BaseNetworkGameRule {
    ARENA_OBJECT(TestMatchRule, BaseNetworkGameRule)
public:
    bool hasOptionBotCount = true;
    bool hasOptionMatchTime = true;
    bool hasOptionMatchKill = true;
    bool hasOptionMatchScore = true;
    bool showZeroCountersWhenDead = false;  ///< the dead show 0 for all four counters
    std::string botNamePrefix = "Bot";      ///< bots are named "<prefix> <n>", n from 1

    BaseNetworkGameCharacter* NewBot() override;
    void EndMatch() override {}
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
    void InitialClientObjects(NetManager&) override {}

private:
    int32_t botsMade = 0;
};

}  // namespace arena
