/*
 * Describes the upgrade's texts, icon, pick weight and stats to the reflection layer and registers
 * the asset type; `stats` is itself a described record.
 */
#include "src/data/character_attributes.h"

#include "engine/scene/ref_fields.h"

namespace arena {

void CharacterAttributes::Describe(Fields<CharacterAttributes>& f) {
    f("title", &CharacterAttributes::title);
    f("description", &CharacterAttributes::description);
    f("icon", &CharacterAttributes::icon);
    f("randomWeight", &CharacterAttributes::randomWeight);
    f("stats", &CharacterAttributes::stats);
}

ARENA_REGISTER(CharacterAttributes)

}  // namespace arena
