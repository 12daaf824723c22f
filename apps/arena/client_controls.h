#pragma once
// ClientControls: the match screen's buttons the character does not read itself, from the named
// buttons: "Pickup" (E, or the on-screen button) takes the nearest weapon pickup in reach,
// "SwitchWeapon" (Q, or the on-screen button) holds the next loaded slot, and while the local
// player is dead "Jump" (Space, or the on-screen button) or "Fire1" (left click) asks to respawn.
// On the desktop the pointer aims, so the follow camera orbits with it only while the right
// button is held. With --mobile it puts the touch controls ($MobileControls) on the screen while
// there is a living local character and no HUD panel is open (the panels' buttons take the
// taps then); the aim stick writes the pointer axes there, so the camera keeps its yaw and only
// zooms (pinch). Nothing is read while the chat line has the keyboard.

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {
class CharacterEntity;
}

namespace arena::client {

/// A panel of the match HUD takes the screen's middle: the respawn, end-of-match or pause panel,
/// or the full score table.
bool HudPanelOpen();

/// The slot "SwitchWeapon" selects: the next one after the held one that holds a weapon, round
/// the list; the held one when no other does.
int NextWeaponSlot(const CharacterEntity& character);

class ClientControls : public SceneComponent {
    ARENA_OBJECT(ClientControls, SceneComponent)
public:
    /// The touch controls' canvas made at start with --mobile; empty on the desktop.
    Ref<SceneObject> mobileControls;

protected:
    void OnStart() override;
    void OnFrame() override;
};

}  // namespace arena::client
