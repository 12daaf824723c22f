#include "src/match/map_selection.h"

namespace arena {

ARENA_REGISTER(MapSelection)

}  // namespace arena
