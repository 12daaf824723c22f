#pragma once
// CharacterAttributes: a random upgrade offered to a character for a stat point.

#include <cstdint>
#include <string>

#include "engine/reflect/data_asset.h"
#include "src/data/character_stats.h"

namespace arena {

class CharacterAttributes : public DataAsset {
    ARENA_OBJECT(CharacterAttributes, DataAsset)
public:
    std::string title;
    std::string description;
    AssetPath icon;
    int32_t randomWeight = 0;  ///< weight in the weighted pick of offers
    CharacterStats stats;      ///< added when chosen

    static void Describe(Fields<CharacterAttributes>& f);
};

}  // namespace arena
