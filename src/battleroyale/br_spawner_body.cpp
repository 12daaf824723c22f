/*
 * Each late frame asks the manager whether the flight is on, switches the drawn parts to match
 * and, only while flying, copies the manager's position and rotation onto its own transform.
 */
#include "src/battleroyale/br_spawner_body.h"

#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"
#include "src/battleroyale/br_gameplay_manager.h"

namespace arena {

void BRSpawnerBody::Describe(Fields<BRSpawnerBody>& f) {
    f("body", &BRSpawnerBody::body);
}

ARENA_REGISTER(BRSpawnerBody)

bool BRSpawnerBody::IsFlying(const BRGameplayManager& manager) {
    if (manager.currentState.Get() == BRState::WaitingForPlayers) return false;
    // A client runs its own copy of the countdown down between updates.
    const float left =
        manager.IsServer() ? manager.spawnerMoveCountdown.Get() : manager.SpawnerMoveCountdown();
    return left > 0;
}

void BRSpawnerBody::OnLateFrame() {
    const BRGameplayManager* manager = BRGameplayManager::Singleton();
    const bool flying = manager != nullptr && IsFlying(*manager);
    // Touches the parts only when their state differs, so SetActive runs on take-off and landing
    // and not every frame.
    if (SceneObject* parts = body.Get(); parts != nullptr && parts->ActiveSelf() != flying)
        parts->SetActive(flying);
    // `flying` is false without a manager, so the pointer is known to be non-null below.
    if (!flying) return;
    Transform& t = GetTransform();
    t.SetPosition(manager->GetSpawnerPosition());
    t.SetRotation(manager->GetSpawnerRotation());
}

}  // namespace arena
