#pragma once
// MatchCycle: what a dedicated server does between matches. Once the manager has told the clients
// that the match ended, it prints the end and the final score table, then either stops the server
// (the last match of the run) or, after the pause, starts the next match of the same rule with the
// connected players.

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class BaseNetworkGameManager;

namespace server {

class MatchCycle : public SceneComponent {
    ARENA_OBJECT(MatchCycle, SceneComponent)
public:
    Ref<BaseNetworkGameManager> manager;
    double pause = 15;  ///< seconds of unscaled time from a match's end to the next start
    int matches = 0;    ///< matches to run before the server stops; 0 = no limit

    /// Seconds the server keeps serving after its last match before it stops, so that the end
    /// of the match reaches every client ahead of the disconnect.
    static constexpr double kLastMatchGrace = 1.0;

    /// Matches that have ended so far.
    int Played() const { return played; }

protected:
    void OnFrame() override;

private:
    int played = 0;
    bool ended = false;
    double endedAt = 0;
    bool done = false;  ///< the last match has ended; the server stops after the grace
};

}  // namespace server
}  // namespace arena
