/*
 * Each frame turns named buttons into requests from the local character, in stages that can end
 * the frame early: without a local character nothing is sent, a dead one can only ask to respawn,
 * and a living one can ask for a pickup.
 */
#include "apps/arena/client_controls.h"

#include "engine/app/application.h"
#include "engine/input/input.h"
#include "engine/scene/world.h"
#include "src/combat/character_entity.h"
#include "src/combat/pickup_entity.h"
#include "src/input/follow_camera_controls.h"
#include "src/input/input_manager.h"

namespace arena::client {

ARENA_REGISTER(ClientControls)

void ClientControls::OnFrame() {
    if (!Application::IsMobilePlatform()) {
        const bool orbit = Input::GetMouseButton(1);
        for (FollowCameraControls* camera : World::Get().FindAllOfType<FollowCameraControls>())
            camera->updateRotation = orbit;
    }
    auto* me = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local());
    if (me == nullptr) return;
    if (me->hp <= 0) {
        if (InputManager::GetButtonDown("Jump") || InputManager::GetButtonDown("Fire1"))
            me->CmdRespawn(false);
        return;
    }
    if (!InputManager::GetButtonDown("Pickup")) return;
    // Entries that no longer resolve to an entity are skipped; returning after the first live one
    // keeps one press to one request.
    for (const Ref<PickupEntity>& pickup : me->PickableEntities)
        if (const PickupEntity* p = pickup.Get()) {
            me->CmdPickup(p->GetNetId());
            return;
        }
}

}  // namespace arena::client
