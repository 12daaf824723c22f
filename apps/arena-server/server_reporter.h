#pragma once
// ServerReporter: follows the running match and prints one event line per notable change on
// stdout (flushed per line): connections, players, the end of the match, and the score table once
// a second when asked. It also ends the frame loop when a stop signal arrived or the run's time is up.

#include <fmt/format.h>

#include <csignal>
#include <map>
#include <set>
#include <string>

#include "engine/base/event.h"
#include "engine/net/transport.h"
#include "engine/scene/scene_component.h"
#include "engine/wire/net_id.h"

namespace arena {

class BaseNetworkGameManager;

namespace server {

/// Set by the SIGINT / SIGTERM / SIGHUP handler.
extern volatile std::sig_atomic_t stopSignal;

/// One event line: "event=<name>" and the fields, flushed at once. Once a write fails the
/// output counts as lost: a warning goes to the log and later lines are dropped.
void Emit(const std::string& line);
/// True once an event line could not be written.
bool EventOutputLost();
/// A value that holds no white space, control bytes or separators, for event fields ("-" for an
/// empty one); ill-formed UTF-8 becomes U+FFFD.
std::string Token(const std::string& text);
/// The score table as one line: event=scores count=N rows=netid:name:score:kills:assists:deaths:level,...
void EmitScores(BaseNetworkGameManager& manager);

class ServerReporter : public SceneComponent {
    ARENA_OBJECT(ServerReporter, SceneComponent)
public:
    Ref<BaseNetworkGameManager> manager;
    bool printScores = false;
    double duration = 0;  ///< seconds; 0 = no limit
    int announcePort = 0;  ///< UDP port the room is broadcast on once serving; 0 = not announced
    bool botOnly = false;  ///< clients are turned away (as a full server does)
    /// Set once the server failed to start (the program exits with 1).
    bool startFailed = false;

protected:
    void OnFrame() override;

private:
    void ReportStart(BaseNetworkGameManager& m);
    void ReportConnections(BaseNetworkGameManager& m);
    void Announce(BaseNetworkGameManager& m);

    struct Seen {
        bool ready = false;
        /// By object: a scene change can swap a player for a new one between two looks.
        std::set<NetId> players;
    };
    bool started = false;
    double nextScoresAt = 0;
    std::map<NetConnectionId, Seen> connections;
    Subscription killSubscription;
    Subscription rankSubscription;
    bool hostStopped = false;
};

}  // namespace server
}  // namespace arena
