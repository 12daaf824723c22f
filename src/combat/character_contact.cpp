/*
 * Traces a collider to its character, trying the collider's own object before the attached body's;
 * the living variant filters that same answer by hit points, so both share one lookup order.
 */
#include "src/combat/character_contact.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "src/combat/character_entity.h"

namespace arena {

CharacterEntity* CharacterOfCollider(const Collider& collider) {
    if (auto* character = collider.GetComponent<CharacterEntity>()) return character;
    const Rigidbody* body = collider.AttachedRigidbody();
    return body != nullptr ? body->GetComponent<CharacterEntity>() : nullptr;
}

CharacterEntity* LivingCharacterOfCollider(const Collider& collider) {
    CharacterEntity* character = CharacterOfCollider(collider);
    return character != nullptr && character->Hp() > 0 ? character : nullptr;
}

}  // namespace arena
