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

    /// Matches that have ended so far.
    int Played() const { return played; }

protected:
    void OnFrame() override;

private:
    int played = 0;
    bool ended = false;
    double endedAt = 0;
};

}  // namespace server
}  // namespace arena
