#pragma once
// HeadlessClient: the run of one headless player. It finds the server (the address given, or the
// first room heard on the LAN broadcast), connects with the game's network manager, which joins
// with the stored profile's JoinMessage, and follows the match: one event line per notable
// change on stdout (connected, joined, spawned, killed, died, kill feed entries, match_ended,
// disconnected, error), flushed per line. It ends the frame loop when the match ends, the run's
// time is up or the connection is gone.

#include <map>
#include <string>
#include <vector>

#include "apps/arena-headless/headless_options.h"
#include "engine/base/event.h"
#include "engine/net/net_manager.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "src/client/client_join.h"
#include "src/client/event_line.h"
#include "src/match/network_game_score.h"

namespace arena {

class CharacterEntity;
class GameNetworkManager;
class OpMsgKillNotify;

namespace headless {

using client::Emit;
using client::Token;

/// The battle-royale rank this device was told for `me` (0 while none); -1 outside a battle
/// royale (headless_battle_royale.cpp).
int32_t BattleRoyaleRank(const CharacterEntity* me);

class HeadlessClient : public SceneComponent {
    ARENA_OBJECT(HeadlessClient, SceneComponent)
public:
    Ref<GameNetworkManager> manager;
    HeadlessOptions options;
    /// The exit code once the run is over (also handed to Application::Quit).
    int exitCode = 0;

protected:
    void OnFrame() override;
    void OnDestroy() override;

private:
    void Start();
    bool Connect(const std::string& host, int port);
    void OnBroadcast(const std::string& fromAddress, const std::string& data);
    void OnClientError(int32_t code);
    void OnKillNotice(const OpMsgKillNotify& message);
    void FollowLocalCharacter();
    /// One line per currency whose local balance changed (kill rewards land here).
    void ReportBalances();
    /// With --traffic: starts the count a moment after joining, prints it by kind when its time is up.
    void CountTraffic();
    void End(int code);

    bool started = false;
    bool listening = false;
    double listenUntil = 0;
    bool connecting = false;
    bool connected = false;
    bool joined = false;
    bool alive = false;
    bool matchEnded = false;
    bool ended = false;
    std::string playerName;  ///< as the server registered it
    std::string lastKiller;  ///< of the last kill notice naming this player as victim
    std::string lastWeapon;
    client::SpawnLine spawnLine;
    std::vector<NetworkGameScore> lastScores;
    int32_t lastScore = 0;                     ///< the local character's score as last reported
    std::map<std::string, int32_t> balances;  ///< as last reported, by currency id
    double joinedAt = -1;     ///< real time the local player was first seen
    bool voteCalled = false;  ///< --vote was sent
    bool voteHeard = false;   ///< the server called a vote that --vote-answer answers
    /// Sends --vote once its time has come and --vote-answer to a vote heard.
    void Vote();
    double trafficFrom = -1;  ///< real time the traffic count started; -1 = not yet
    bool trafficReported = false;
    std::map<uint16_t, NetManager::ReceivedTally> trafficAtStart;
    uint64_t datagramBytesAtStart = 0;
    Subscription errorSubscription;
    Subscription noticeSubscription;
    Subscription broadcastSubscription;
};

}  // namespace headless
}  // namespace arena
