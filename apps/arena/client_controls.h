#pragma once
// ClientControls: the desktop's stand-ins for the match screen's buttons, read from the named
// buttons: "Pickup" (E) takes the nearest weapon pickup in reach, and while the local player is
// dead "Jump" (Space) or "Fire1" (left click) asks to respawn. On the desktop the pointer aims,
// so the follow camera orbits with it only while the right button is held.

#include "engine/scene/scene_component.h"

namespace arena::client {

class ClientControls : public SceneComponent {
    ARENA_OBJECT(ClientControls, SceneComponent)
protected:
    void OnFrame() override;
};

}  // namespace arena::client
