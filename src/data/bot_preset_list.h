#pragma once
// BotPresetList: authored bot presets as a data asset, so they can be checked and shared before
// the catalog that uses them is placed in a scene (the catalog's `bots` can be filled from one).

#include <vector>

#include "engine/reflect/data_asset.h"
#include "src/data/bot_data.h"

namespace arena {

class BotPresetList : public DataAsset {
    ARENA_OBJECT(BotPresetList, DataAsset)
public:
    std::vector<BotData> bots;  ///< indexes refer to the catalog's heads, bodies and weapons in order

    static void Describe(Fields<BotPresetList>& f);
};

}  // namespace arena
