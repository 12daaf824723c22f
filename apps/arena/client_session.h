#pragma once
// ClientSession: the client's run of a match. It joins the server given (or hosts a LAN game with
// bots and joins it through the host's own client; the HUD comes with the rule) and writes one
// event line per notable change on stdout (started,
// connected, joined, spawned, killed, died, kill, match_ended, next_match, error), flushed per
// line, for the scripts and tests that start the client. A host starts the next match a while
// after one ends (the HUD counts it down). It ends the frame loop when the run's time is up or
// the connection is gone (the HUD's leave button stops it). Opened on the menu (neither
// --connect nor --host) it follows each match the menu starts instead, and a match that has
// ended (after the same countdown), is left or is lost goes back to the menu.

#include <string>
#include <vector>

#include "apps/arena/client_options.h"
#include "engine/base/event.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "src/client/client_join.h"
#include "src/client/event_line.h"
#include "src/match/network_game_score.h"

namespace arena {

class GameNetworkManager;
class BaseNetworkGameRule;
class OpMsgKillNotify;

namespace client {

class ClientSession : public SceneComponent {
    ARENA_OBJECT(ClientSession, SceneComponent)
public:
    /// Seconds between a match's end and the next on a host, where the rule names none.
    static constexpr double kNextMatchSeconds = 10;

    Ref<GameNetworkManager> manager;
    ClientOptions options;

    const std::string& RuleName() const { return ruleName; }
    /// The room is up (host) or the connection is made (client).
    bool IsConnected() const { return connected; }

protected:
    void OnFrame() override;
    void OnDestroy() override;

private:
    void Start();
    /// Menu runs: false while the menu shows (nothing of a match to follow).
    bool FollowMenu();
    void LeaveMatch();
    void EmitHosting();
    bool StartHost();
    bool Connect();
    /// --replay: a ReplayServer and its controls on this object, and the client connected to it.
    bool Replay();
    void WatchMessages();
    void OnClientError(int32_t code);
    void OnKillNotice(const OpMsgKillNotify& message);
    void FollowLocalCharacter();
    void End(int code);
    void PlayNextMatch(GameNetworkManager& m);

    bool started = false;
    bool inMatch = false;  ///< menu runs: a match the menu started is on
    bool connected = false;
    bool joined = false;
    bool alive = false;
    bool dropped = false;  ///< the local character has left a battle royale's spawner
    bool matchEnded = false;
    bool ended = false;
    double nextMatchAt = -1;  ///< host: unscaled time the next match starts; below 0: none due
    std::string playerName;
    SpawnLine spawnLine;
    std::string ruleName;
    Subscription errorSubscription;
};

/// Seconds a host waits after a match's end before the next: the rule's end countdown.
double NextMatchSeconds(const BaseNetworkGameRule* rule);

}  // namespace client
}  // namespace arena
