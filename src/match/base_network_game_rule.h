#pragma once
// A game mode: authored defaults and current match settings, bot adding, the match clock, the
// end conditions and the respawn questions. Rule assets are shared and loaded once; StartMatch
// resets their run-time fields for each match.

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "engine/reflect/data_asset.h"
#include "engine/scene/ref.h"

namespace arena {

class BaseNetworkGameManager;
class BaseNetworkGameCharacter;
class NetManager;

/// Loosely typed values passed from a respawn request through to the rule unchanged.
using RespawnParam = std::variant<bool, int32_t, float, std::string>;
using RespawnParams = std::vector<RespawnParam>;

class BaseNetworkGameRule : public DataAsset {
    ARENA_OBJECT(BaseNetworkGameRule, DataAsset)
public:
    static constexpr const char* BotCountKey = "BotCount";
    static constexpr const char* MatchTimeKey = "MatchTime";
    static constexpr const char* MatchKillKey = "MatchKill";
    static constexpr const char* MatchScoreKey = "MatchScore";

    std::string title;
    std::string description;
    int32_t defaultBotCount = 0;
    int32_t botCount = 0;  ///< bots to add when the match starts
    int32_t defaultMatchTime = 0;
    int32_t matchTime = 0;  ///< seconds; 0 or less: no time limit
    int32_t defaultMatchKill = 0;
    int32_t matchKill = 0;  ///< 0 or less: no kill limit
    int32_t defaultMatchScore = 0;
    int32_t matchScore = 0;  ///< 0 or less: no score limit

    // Run time, reset by StartMatch.
    float matchStartTime = 0;                    ///< unscaled seconds
    Ref<BaseNetworkGameManager> networkManager;  ///< the match's manager; empty once it is gone
    bool isBotAdded = false;

    const std::string& Title() const { return title; }
    const std::string& Description() const { return description; }
    int32_t DefaultBotCount() const { return defaultBotCount; }
    int32_t DefaultMatchTime() const { return defaultMatchTime; }
    int32_t DefaultMatchKill() const { return defaultMatchKill; }
    int32_t DefaultMatchScore() const { return defaultMatchScore; }
    bool IsMatchEnded() const { return isMatchEnded; }
    /// Seconds left on the clock; 0 without a time limit and once the match has ended.
    float RemainsMatchTime() const;

    /// One bot character, not yet spawned; null when none can be made.
    virtual BaseNetworkGameCharacter* NewBot() = 0;
    /// What the mode does when the match ends (may be called more than once; see OnUpdateCharacter).
    virtual void EndMatch() = 0;
    /// Ends a running match at once, as the rule's own end conditions do; for a server that
    /// gives a rule without a clock a time limit of its own. Nothing happens once it has ended.
    void EndMatchNow();
    virtual bool HasOptionBotCount() const { return false; }
    virtual bool HasOptionMatchTime() const { return false; }
    virtual bool HasOptionMatchKill() const { return false; }
    virtual bool HasOptionMatchScore() const { return false; }
    virtual bool ShowZeroScoreWhenDead() const { return false; }
    virtual bool ShowZeroKillCountWhenDead() const { return false; }
    virtual bool ShowZeroAssistCountWhenDead() const { return false; }
    virtual bool ShowZeroDieCountWhenDead() const { return false; }
    virtual bool CanCharacterRespawn(BaseNetworkGameCharacter& character,
                                     const RespawnParams& extraParams) = 0;
    virtual bool RespawnCharacter(BaseNetworkGameCharacter& character, const RespawnParams& extraParams) = 0;
    virtual void AddBots();
    /// Current settings from "BotCount", "MatchTime", "MatchKill", "MatchScore"; a present value that
    /// does not parse sets its setting to 0, an absent key leaves it.
    virtual void ReadConfigs(const std::map<std::string, std::string>& configs);
    virtual void StartMatch(BaseNetworkGameManager& manager);
    virtual void OnUpdate();
    /// Score and kill limits; while a character stays at a limit EndMatch is called on each of its frames.
    virtual void OnUpdateCharacter(BaseNetworkGameCharacter& character);
    /// Creates the mode's client-side objects for this process's client.
    virtual void InitialClientObjects(NetManager& client) = 0;
    /// Server: a registered character left the match with its connection, already out of the
    /// manager's registry, its object not yet destroyed. May send; must not destroy. The base does
    /// nothing.
    virtual void OnCharacterLeft(BaseNetworkGameCharacter& character) {}

    static void Describe(Fields<BaseNetworkGameRule>& f);

protected:
    void SetIsMatchEnded(bool v) { isMatchEnded = v; }
    /// Unscaled seconds since StartMatch.
    float ElapsedMatchTime() const;

private:
    bool isMatchEnded = false;
};

}  // namespace arena
