#include "src/battleroyale/br_pattern.h"

namespace arena {

ARENA_REGISTER(BRPattern)

}  // namespace arena
