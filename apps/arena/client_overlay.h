#pragma once
// ClientOverlay: the client's plain match overlay on the UI toolkit until the match screens come:
// the local player's hit points, armour, ammunition and level at the top left, the score table
// at the top right, the kill feed under it, and a respawn hint while dead. Texts change only
// when what they show does.

#include <string>

#include "apps/arena/client_session.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "engine/ui/text.h"

namespace arena::client {

class ClientOverlay : public SceneComponent {
    ARENA_OBJECT(ClientOverlay, SceneComponent)
public:
    /// Makes the overlay's canvas (surviving scene loads) reading from `session`.
    static ClientOverlay* Create(ClientSession& session);

    /// The texts as shown now (tests).
    std::string StatusText() const;
    std::string ScoresText() const;
    std::string KillFeedText() const;

protected:
    void OnLateFrame() override;

private:
    Ref<ClientSession> session;
    Ref<Text> status;
    Ref<Text> scores;
    Ref<Text> killFeed;
};

/// The status line of a character: "HP 80/100  Armour 10/50  Ammo 7/30  Level 2".
std::string StatusLine(int hp, int totalHp, int armor, int totalArmor, int ammo, int reserveAmmo, int level);

}  // namespace arena::client
