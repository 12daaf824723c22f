#include "src/data/head_data.h"

namespace arena {

ARENA_REGISTER(HeadData)

}  // namespace arena
