#pragma once
// BaseNetworkGameManager: the match spine. On the server it keeps the registry of scored characters,
// drives the game rule every frame once the online scene is up, and sends the sorted score table and
// the match clock to every client once a second of unscaled time. On every client (a host's own one
// too) it turns the four match messages into its own state and into NewCharacter / UpdateScores /
// KillNotify, which the game's concrete manager implements.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/event.h"
#include "src/match/base_network_game_character.h"
#include "src/match/base_network_game_rule.h"
#include "src/match/network_game_score.h"
#include "src/match/op_msgs.h"
#include "src/match/simple_lan_network_manager.h"

namespace arena {

class BaseNetworkGameManager : public SimpleLanNetworkManager {
    ARENA_OBJECT(BaseNetworkGameManager, SimpleLanNetworkManager)
public:
    /// Seconds of unscaled time between score and match-status broadcasts.
    static constexpr double kBroadcastInterval = 1.0;

    using ClientErrorEvent = Event<int32_t>;
    /// Raised with the code (a DisconnectReason) when this process's client reports a connection error.
    static ClientErrorEvent& onClientError();
    using KillNoticeEvent = Event<const std::string&, const std::string&, const std::string&>;
    /// Server: (killer name, victim name, weapon id) of each kill notice sent, for reporters.
    /// Handlers must not send or change the registry.
    static KillNoticeEvent& onServerKillNotify();
    using NoticeEvent = Event<const std::string&>;
    /// Client: the text of each server notice received (OpMsgServerNotice). Handlers may only
    /// record and print.
    static NoticeEvent& onClientNotice();

    BaseNetworkGameRule* gameRule = nullptr;  ///< the active rule; authored, or set before the server starts
    float updateScoreTime = 0;                ///< unscaled time of the last score tick
    float updateMatchTime = 0;                ///< unscaled time of the last match-status tick
    bool canUpdateGameRule = false;           ///< the rule is driven only while set
    /// Set by a dedicated server that plays match after match: a rule that would stop the host at
    /// its end leaves the next match to the server instead.
    bool playsNextMatch = false;

    static void Describe(Fields<BaseNetworkGameManager>& f);

    /// The process's one network manager (a later one destroys itself), one player per connection.
    BaseNetworkGameManager() {
        onePerProcess = true;
        maxPlayersPerConnection = 1;
    }

    /// The global manager when it is a BaseNetworkGameManager, else null.
    static BaseNetworkGameManager* Singleton();

    /// Registered characters (server); entries whose object is gone stay until the next score build.
    const std::vector<Ref<BaseNetworkGameCharacter>>& Characters() const { return characters; }
    /// Seconds left: last computed (server) or received (client).
    float RemainsMatchTime() const { return remainsMatchTime; }
    /// Latched on the first match-status tick (or message) that sees the end.
    bool IsMatchEnded() const { return isMatchEnded; }
    /// Unscaled time at which this process first saw the end.
    float MatchEndedAt() const { return matchEndedAt; }

    /// Server: adds the character (once) and makes this its manager. Null is ignored.
    void RegisterCharacter(BaseNetworkGameCharacter* character);
    /// Drops destroyed entries, sorts the registry in CompareTo's order (higher shown Score first,
    /// then lower NetId) and returns one row per character, with the counters as shown. Each
    /// character's NetId and Score are read once, through CompareKeys.
    std::vector<NetworkGameScore> GetSortedScores();
    /// Live registered characters that are not dead / that are dead.
    int CountAliveCharacters() const;
    int CountDeadCharacters() const;
    /// Server only (otherwise nothing): the kill notice to every client.
    void SendKillNotify(const std::string& killerName, const std::string& victimName,
                        const std::string& weaponId);
    /// The rule's answers; true without a rule.
    bool CanCharacterRespawn(BaseNetworkGameCharacter& character, const RespawnParams& extraParams);
    bool RespawnCharacter(BaseNetworkGameCharacter& character, const RespawnParams& extraParams);
    /// A registered character's frame step: the rule's score and kill limits.
    void OnUpdateCharacter(BaseNetworkGameCharacter& character);
    /// Server: takes the connection's characters out of the registry, then destroys its player
    /// objects everywhere. Hides NetManager::DestroyPlayersForConnection.
    void DestroyPlayersForConnection(NetConnection& connection);

    /// Server: starts the next match of the current rule, for a server that serves match after
    /// match. The rule and the match clock start over; clients see the next match status say it
    /// is not over and clear their end. A server in its online scene loads that scene afresh (the
    /// map's pickups and traps back at their start): every character goes with the old scene and
    /// each client joins again once it has loaded the new one. Without an online scene the match
    /// starts in place: players stay with zero counters and the last match's bots go (the rule
    /// adds new ones).
    virtual void StartNextMatch();
    /// Whether StartNextMatch loads the online scene afresh (see there).
    bool ReloadsSceneForNextMatch() const;

    /// Server frame step: drives the rule, and once a second sends scores (until the rule has
    /// ended the match) and the match status (only with a rule).
    virtual void ServerUpdate();
    /// Client frame step; the base does nothing.
    virtual void ClientUpdate() {}
    /// Client (a host's own one too): the first match status that says the match has ended, after
    /// the final score table. The base does nothing.
    virtual void OnClientMatchEnded() {}

    // Client handlers of the match messages.
    void ReadMsgSendScores(const OpMsgSendScores& message);
    /// A rule name this process does not know is ignored: the current rule stays.
    void ReadMsgGameRule(const OpMsgGameRule& message);
    void ReadMsgMatchStatus(const OpMsgMatchStatus& message);
    void ReadMsgKillNotify(const OpMsgKillNotify& message);

protected:
    /// Server: the (not yet spawned) character for a connection that asks for a player, read from
    /// its join message; null when none can be made. Leaving the reader failed drops the client.
    virtual BaseNetworkGameCharacter* NewCharacter(NetReader& extraMessageReader) = 0;
    /// Client: a score table arrived.
    virtual void UpdateScores(const std::vector<NetworkGameScore>& scores) = 0;
    /// Client: a kill notice arrived.
    virtual void KillNotify(const std::string& killerName, const std::string& victimName,
                            const std::string& weaponId) = 0;

    void OnFrame() override;
    void OnStartServer() override;
    void OnStopServer() override;
    void OnServerSceneChanged(const std::string& sceneName) override;
    void OnServerReady(NetConnection& connection) override;
    void OnServerAddPlayer(NetConnection& connection, int16_t playerControllerId,
                           NetReader& extraMessage) override;
    void OnServerDisconnect(NetConnection& connection) override;
    void OnStartClient() override;
    void OnClientSceneChanged(NetConnection& connection) override;
    void OnClientError(int errorCode) override;

private:
    OpMsgMatchStatus MakeMatchStatus() const;
    void LatchMatchEnded(double now);

    std::vector<Ref<BaseNetworkGameCharacter>> characters;
    struct SortEntry {
        BaseNetworkGameCharacter* character;
        size_t index;  ///< position in `characters` before the sort
        NetId netId;
        int32_t score;  ///< as shown
    };
    std::vector<SortEntry> sortScratch;  ///< reused by GetSortedScores
    float remainsMatchTime = 0;
    bool isMatchEnded = false;
    float matchEndedAt = 0;
    bool clientHeardMatchEnd = false;  ///< the last status this client read said the match ended
};

}  // namespace arena
