#include "src/data/item_data.h"

namespace arena {

ARENA_REGISTER(ItemData)

}  // namespace arena
