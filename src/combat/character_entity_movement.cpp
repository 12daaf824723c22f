// CharacterEntity: the local player's input, movement, facing, jumping, dashing and the animator
// parameters every process writes.

#include "src/combat/character_entity.h"

#include "engine/physics/contact.h"

namespace arena {

void CharacterEntity::UpdateAnimation() {
    // Not built yet.
}

void CharacterEntity::UpdateInput() {
    // Not built yet.
}

float CharacterEntity::GetMoveSpeed() const {
    return 0;  // Not built yet.
}

void CharacterEntity::Move(Vector3 /*direction*/) {
    // Not built yet.
}

void CharacterEntity::UpdateMovements() {
    // Not built yet.
}

void CharacterEntity::Rotate(Vector2 /*direction*/) {
    // Not built yet.
}

float CharacterEntity::CalculateJumpVerticalSpeed() const {
    return 0;  // Not built yet.
}

void CharacterEntity::OnCollisionBegin(const Contact& /*contact*/) {
    // Not built yet.
}

void CharacterEntity::OnCollisionStay(const Contact& /*contact*/) {
    // Not built yet.
}

void CharacterEntity::OnCmdDash() {
    // Not built yet.
}

void CharacterEntity::RpcDash() {
    // Not built yet.
}

}  // namespace arena
