/*
 * Names the record's three fields for the field system and registers the type, with no other logic
 * here.
 */
#include "src/battleroyale/br_pattern.h"

#include "engine/scene/ref_fields.h"

namespace arena {

void BRPattern::Describe(Fields<BRPattern>& f) {
    f("circles", &BRPattern::circles)("spawnerMovement", &BRPattern::spawnerMovement);
    f("spawnerMoveDuration", &BRPattern::spawnerMoveDuration);
}

ARENA_REGISTER(BRPattern)

}  // namespace arena
