/*
 * Describes the body's own template field; `isLock` and `stats` are described in ItemData.
 */
#include "src/data/character_data.h"

#include "engine/scene/ref_fields.h"

namespace arena {

void CharacterData::Describe(Fields<CharacterData>& f) {
    f("modelObject", &CharacterData::modelObject);
}

ARENA_REGISTER(CharacterData)

}  // namespace arena
