// CharacterEntity: attacks, reloads and weapon switches, split between the owner's intention, the
// server's synced action id and the routines every process plays.

#include "src/combat/character_entity.h"

namespace arena {

void CharacterEntity::Attack() {
    // Not built yet.
}

void CharacterEntity::StopAttack() {
    // Not built yet.
}

void CharacterEntity::Reload() {
    // Not built yet.
}

void CharacterEntity::InterruptAttack() {
    // Not built yet.
}

void CharacterEntity::InterruptReload() {
    // Not built yet.
}

TimedRoutine CharacterEntity::AttackRoutine(int32_t /*actionId*/) {
    co_return;  // Not built yet.
}

TimedRoutine CharacterEntity::ReloadRoutine() {
    co_return;  // Not built yet.
}

void CharacterEntity::ServerReload() {
    // Not built yet.
}

void CharacterEntity::ServerChangeWeapon(int32_t /*index*/) {
    // Not built yet.
}

Transform* CharacterEntity::GetDamageLaunchTransform(bool /*isLeftHandWeapon*/) {
    return damageLaunchTransform.Get();  // Not built yet.
}

float CharacterEntity::GetAttackRange() const {
    return 0;  // Not built yet.
}

void CharacterEntity::OnCmdAttack() {
    // Not built yet.
}

void CharacterEntity::OnCmdStopAttack() {
    // Not built yet.
}

void CharacterEntity::OnCmdReload() {
    // Not built yet.
}

void CharacterEntity::OnCmdChangeWeapon(int32_t /*index*/) {
    // Not built yet.
}

void CharacterEntity::RpcReload() {
    // Not built yet.
}

void CharacterEntity::RpcInterruptAttack() {
    // Not built yet.
}

void CharacterEntity::RpcInterruptReload() {
    // Not built yet.
}

void CharacterEntity::RpcWeaponChanged(int32_t /*index*/) {
    // Not built yet.
}

}  // namespace arena
