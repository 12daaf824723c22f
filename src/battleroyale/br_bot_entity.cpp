/*
 * Steers bots by the zone state that BRGameplayManager holds. Before the first circle,
 * PickWanderTarget defers to the ordinary bot and PlannedZoneWay gives no direction. After that
 * the first returns a point near the current circle's centre, while the second prefers the next
 * circle and returns a unit direction on the ground plane, x and z.
 */
#include "src/battleroyale/br_bot_entity.h"

#include <cmath>

#include "engine/base/random.h"
#include "src/battleroyale/br_gameplay_manager.h"

namespace arena {

ARENA_REGISTER(BRBotEntity)

Vector3 BRBotEntity::PickWanderTarget(Vector3 position) {
    const BRGameplayManager* manager = BRGameplayManager::Singleton();
    if (manager == nullptr || manager->currentState == BRState::WaitingForPlayers ||
        manager->currentState == BRState::WaitingForFirstCircle)
        return BotEntity::PickWanderTarget(position);
    const Vector3 centre = manager->currentCenterPosition;
    const float dx = position.x - centre.x;
    const float dz = position.z - centre.z;
    const bool outside = std::sqrt(dx * dx + dz * dz) > manager->currentRadius;
    if (!outside && manager->currentState != BRState::LastCircle) return BotEntity::PickWanderTarget(position);
    return {centre.x + Random::Range(-kCentreScatter, kCentreScatter), 0,
            centre.z + Random::Range(-kCentreScatter, kCentreScatter)};
}

Vector2 BRBotEntity::PlannedZoneWay(Vector3 position) const {
    const BRGameplayManager* manager = BRGameplayManager::Singleton();
    if (manager == nullptr || manager->currentState == BRState::WaitingForPlayers ||
        manager->currentState == BRState::WaitingForFirstCircle)
        return Vector2::Zero();
    // The next circle lies inside the current one: standing in it is safe now and later.
    const bool next = manager->nextRadius.Get() > 0;
    const Vector3 centre = next ? manager->nextCenterPosition.Get() : manager->currentCenterPosition.Get();
    const float radius = next ? manager->nextRadius.Get() : manager->currentRadius.Get();
    const Vector2 to{centre.x - position.x, centre.z - position.z};
    // With radius 50 a bot counts as inside up to 40 from the centre, so at 45 it already heads
    // inwards. The return also keeps a zero-length vector away from Normalized.
    if (radius <= 0 || to.Magnitude() <= radius * kZoneMargin) return Vector2::Zero();
    return to.Normalized();
}

}  // namespace arena
