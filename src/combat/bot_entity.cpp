#include "src/combat/bot_entity.h"

#include "engine/base/time.h"
#include "engine/scene/transform.h"

namespace arena {

ARENA_REGISTER(BotEntity)

void BotEntity::Describe(Fields<BotEntity>& f) {
    f("updateMovementDuration", &BotEntity::updateMovementDuration);
    f("attackDuration", &BotEntity::attackDuration);
    f("randomMoveDistance", &BotEntity::randomMoveDistance);
    f("detectEnemyDistance", &BotEntity::detectEnemyDistance);
    f("turnSpeed", &BotEntity::turnSpeed);
    f("characteristic", &BotEntity::characteristic);
    f("startAddStats", &BotEntity::startAddStats);
}

void BotEntity::OnStartServer() {
    CharacterEntity::OnStartServer();
    ServerSpawn(false);
    const auto now = static_cast<float>(Time::UnscaledTime());
    lastUpdateMovementTime = now - updateMovementDuration;
    lastAttackTime = now - attackDuration;
}

CharacterEntity* BotEntity::FindEnemy() const {
    return nullptr;  // The decision step comes later.
}

bool BotEntity::IsReachedTargetPosition() const {
    return (GetTransform().Position() - targetPosition).Magnitude() < ReachedTargetDistance;
}

void BotEntity::UpdateMovements() {
    // The decision step comes later.
}

void BotEntity::OnCollisionStay(const Contact& contact) {
    CharacterEntity::OnCollisionStay(contact);
    // Wall contact comes with the decision step.
}

void BotEntity::OnSpawn() {
    // Stats come with the decision step.
}

bool BotEntity::WriteState(NetWriter& writer, bool initial) {
    return CharacterEntity::WriteState(writer, initial);
}

void BotEntity::ReadState(NetReader& reader, bool initial) {
    CharacterEntity::ReadState(reader, initial);
}

}  // namespace arena
