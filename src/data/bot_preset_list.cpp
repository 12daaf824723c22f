#include "src/data/bot_preset_list.h"

namespace arena {

ARENA_REGISTER(BotPresetList)

}  // namespace arena
