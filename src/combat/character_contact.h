#pragma once
// Finding the character behind a collider that touched a pickup, a power-up or a trap.

namespace arena {

class CharacterEntity;
class Collider;

/// The character on the collider's object, else on the object of the body it moves with; null
/// when neither carries one.
CharacterEntity* CharacterOfCollider(const Collider& collider);

/// The character behind the collider when it is alive (hit points above 0); null otherwise.
CharacterEntity* LivingCharacterOfCollider(const Collider& collider);

}  // namespace arena
