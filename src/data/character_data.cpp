#include "src/data/character_data.h"

namespace arena {

ARENA_REGISTER(CharacterData)

}  // namespace arena
