// CharacterEntity: what the server decides about a character's life: damage, kills, healing,
// spawning and revive with invincibility, and the calls that tell clients about them.

#include "src/combat/character_entity.h"

namespace arena {

void CharacterEntity::ReceiveDamage(CharacterEntity* /*attacker*/, int32_t /*damage*/) {
    // Not built yet.
}

void CharacterEntity::KilledTarget(CharacterEntity* /*target*/) {
    // Not built yet.
}

void CharacterEntity::Heal(int32_t /*amount*/) {
    // Not built yet.
}

void CharacterEntity::ServerInvincible() {
    // Not built yet.
}

void CharacterEntity::ServerSpawn(bool /*isWatchedAds*/) {
    // Not built yet.
}

void CharacterEntity::ServerRespawn(bool /*isWatchedAds*/) {
    // Not built yet.
}

void CharacterEntity::ServerRevive() {
    // Not built yet.
}

Vector3 CharacterEntity::GetSpawnPosition() {
    return {};  // Not built yet.
}

void CharacterEntity::OnSpawn() {
    // Not built yet.
}

void CharacterEntity::OnCmdRespawn(bool /*isWatchedAds*/) {
    // Not built yet.
}

void CharacterEntity::OnCmdAddAttribute(std::string /*name*/) {
    // Not built yet.
}

void CharacterEntity::RpcEffect(NetId /*triggerId*/, uint8_t /*effectType*/) {
    // Not built yet.
}

void CharacterEntity::TargetDead() {
    // Not built yet.
}

void CharacterEntity::TargetSpawn(Vector3 /*position*/) {
    // Not built yet.
}

void CharacterEntity::TargetRewardCurrency(std::string /*currencyId*/, int32_t /*amount*/) {
    // Not built yet.
}

}  // namespace arena
