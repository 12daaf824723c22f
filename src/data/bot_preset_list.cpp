/*
 * Describes `bots` to the reflection layer and registers the asset type.
 */
#include "src/data/bot_preset_list.h"

#include "engine/scene/ref_fields.h"

namespace arena {

void BotPresetList::Describe(Fields<BotPresetList>& f) {
    f("bots", &BotPresetList::bots);
}

ARENA_REGISTER(BotPresetList)

}  // namespace arena
