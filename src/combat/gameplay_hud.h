#pragma once
// GameplayHud: what the match spine and the local character ask of the gameplay HUD, which is
// built on this folder and so cannot be named here. The HUD's component derives from it; the
// game network manager hands it score tables and kill notices, the local character asks it to
// fade in when it starts. Without a HUD on this process the calls are dropped.

#include <string>
#include <vector>

#include "engine/scene/scene_component.h"
#include "src/match/network_game_score.h"

namespace arena {

class GameplayHud : public SceneComponent {
    ARENA_OBJECT(GameplayHud, SceneComponent)
public:
    /// The live HUD of this process (active), or null.
    static GameplayHud* Find();

    /// A score table arrived, best first.
    virtual void UpdateRankings(const std::vector<NetworkGameScore>& rankings) = 0;
    /// A kill notice arrived (the weapon by catalog id).
    virtual void KillNotify(const std::string& killerName, const std::string& victimName,
                            const std::string& weaponId) = 0;
    /// The screen clears from black (the local character's start).
    virtual void FadeOut() = 0;
};

}  // namespace arena
