#include "src/combat/bot_entity.h"

#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/scene/transform.h"
#include "src/catalog/game_instance.h"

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

BotEntity* BotEntity::BotTemplate() {
    const GameInstance* catalog = GameInstance::Singleton();
    BaseNetworkGameCharacter* root = catalog != nullptr ? catalog->botTemplate.Get() : nullptr;
    auto* bot = dynamic_cast<BotEntity*>(root);
    if (root != nullptr && bot == nullptr)
        Log::Error("[GameInstance] bot template '{}' carries no BotEntity", catalog->botTemplate.Name());
    return bot;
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
    // Added again at every spawn, so the bonus grows over respawns.
    addStats = addStats.Get() + startAddStats;
    SetHp(TotalHp());
}

bool BotEntity::WriteState(NetWriter& writer, bool initial) {
    return CharacterEntity::WriteState(writer, initial);
}

void BotEntity::ReadState(NetReader& reader, bool initial) {
    CharacterEntity::ReadState(reader, initial);
}

}  // namespace arena
