#include "apps/arena/client_controls.h"

#include "engine/app/application.h"
#include "engine/assets/asset_database.h"
#include "engine/base/log.h"
#include "engine/input/input.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/event_system.h"
#include "src/combat/character_entity.h"
#include "src/combat/pickup_entity.h"
#include "src/hud/ui_gameplay.h"
#include "src/hud/ui_pause_panel.h"
#include "src/input/follow_camera_controls.h"
#include "src/input/input_manager.h"

namespace arena::client {

ARENA_REGISTER(ClientControls)

namespace {

constexpr const char* kMobileControlsTemplate = "MobileControls";

}  // namespace

bool HudPanelOpen() {
    if (const UIGameplay* hud = World::Get().FindFirstOfType<UIGameplay>())
        for (const Ref<SceneObject>* panel :
             {&hud->respawnUiContainer, &hud->matchEndUi, &hud->scoreBoardContainer})
            if (const SceneObject* o = panel->Get(); o != nullptr && o->ActiveInHierarchy()) return true;
    for (UIPausePanel* pause : World::Get().FindAllOfType<UIPausePanel>())
        if (pause->IsVisible()) return true;
    return false;
}

int NextWeaponSlot(const CharacterEntity& character) {
    const int count = static_cast<int>(character.equippedWeapons.Count());
    const int held = character.selectWeaponIndex;
    // With none held the search starts at slot 0; the held one comes last.
    const int from = held >= 0 && held < count ? held : count - 1;
    for (int step = 1; step <= count; ++step) {
        const int slot = (from + step) % count;
        if (!character.equippedWeapons[static_cast<size_t>(slot)].IsEmpty()) return slot;
    }
    return held;
}

void ClientControls::OnStart() {
    if (!Application::IsMobilePlatform()) return;
    const SceneObject* source = AssetDatabase::Get().FindTemplate(kMobileControlsTemplate);
    if (source == nullptr) {
        Log::Error("[ClientControls] no template '{}': the touch controls are missing",
                   kMobileControlsTemplate);
        return;
    }
    SceneObject* controls = World::Get().Clone(*source);
    controls->SetSurviveSceneLoads(true);
    mobileControls.Reset(controls);
}

void ClientControls::OnFrame() {
    // On a phone the aim stick writes "Mouse X" / "Mouse Y", which would also turn the camera
    // under the aim (and so the aim with it).
    const bool orbit = !Application::IsMobilePlatform() && Input::GetMouseButton(1);
    for (FollowCameraControls* camera : World::Get().FindAllOfType<FollowCameraControls>())
        camera->updateRotation = orbit;
    auto* me = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local());
    // Shown only with a living character to steer: not over a menu, nor while joining, watching
    // or dead, and never over a panel, whose buttons the pinch area would take the taps of.
    const bool steer = me != nullptr && me->hp > 0 && !HudPanelOpen();
    if (SceneObject* touch = mobileControls.Get(); touch != nullptr && touch->ActiveSelf() != steer)
        touch->SetActive(steer);
    // Space and E typed into the chat line are text.
    if (me == nullptr || EventSystem::IsTextInputFocused()) return;
    if (me->hp <= 0) {
        if (InputManager::GetButtonDown("Jump") || InputManager::GetButtonDown("Fire1"))
            me->CmdRespawn(false);
        return;
    }
    if (InputManager::GetButtonDown("SwitchWeapon"))
        if (const int slot = NextWeaponSlot(*me); slot >= 0 && slot != me->selectWeaponIndex)
            me->CmdChangeWeapon(slot);
    if (!InputManager::GetButtonDown("Pickup")) return;
    for (const Ref<PickupEntity>& pickup : me->PickableEntities)
        if (const PickupEntity* p = pickup.Get()) {
            me->CmdPickup(p->GetNetId());
            return;
        }
}

}  // namespace arena::client
