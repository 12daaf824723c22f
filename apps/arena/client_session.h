#pragma once
// ClientSession: the client's run of a match. It joins the server given (or hosts a LAN game with
// bots and joins it through the host's own client), keeps what the overlay shows (the latest
// score table, the kill feed) and writes one event line per notable change on stdout (started,
// connected, joined, spawned, killed, died, kill, match_ended, error), flushed per line, for the
// scripts and tests that start the client. It ends the frame loop when the run's time is up, the
// connection is gone, or the player presses Escape. Opened on the menu (neither --connect nor
// --host) it follows each match the menu starts, and a match that ends, fails or is left with
// Escape goes back to the menu instead.

#include <deque>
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
class OpMsgKillNotify;

namespace client {

struct KillFeedEntry {
    std::string killerName;
    std::string victimName;
    std::string weaponId;
    double at = 0;  ///< real time it arrived
};

class ClientSession : public SceneComponent {
    ARENA_OBJECT(ClientSession, SceneComponent)
public:
    static constexpr size_t kKillFeedLength = 5;
    static constexpr double kKillFeedSeconds = 8;

    Ref<GameNetworkManager> manager;
    ClientOptions options;

    /// The latest score table the server sent, best first.
    const std::vector<NetworkGameScore>& Scores() const { return scores; }
    /// The newest kill notices, oldest first, each shown for kKillFeedSeconds.
    const std::deque<KillFeedEntry>& KillFeed() const { return killFeed; }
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
    void WatchMessages();
    void OnClientError(int32_t code);
    void OnKillNotice(const OpMsgKillNotify& message);
    void FollowLocalCharacter();
    void End(int code);

    bool started = false;
    bool inMatch = false;  ///< menu runs: a match the menu started is on
    bool connected = false;
    bool joined = false;
    bool alive = false;
    bool matchEnded = false;
    bool ended = false;
    std::string playerName;
    SpawnLine spawnLine;
    std::string ruleName;
    std::vector<NetworkGameScore> scores;
    std::deque<KillFeedEntry> killFeed;
    Subscription errorSubscription;
};

}  // namespace client
}  // namespace arena
