/*
 * Invokes ARENA_REGISTER for CharacterAttributes, whose fields are described in its header.
 */
#include "src/data/character_attributes.h"

namespace arena {

ARENA_REGISTER(CharacterAttributes)

}  // namespace arena
