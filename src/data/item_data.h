#pragma once
// ItemData: a product the player wears or wields (body, head, weapon). Its id (asset name) is what
// profiles, join messages and synced fields carry. Every item is a one-time purchase, whatever
// its asset's canBuyOnlyOnce says.

#include "src/data/character_stats.h"
#include "src/data/in_game_product_data.h"

namespace arena {

class ItemData : public InGameProductData {
    ARENA_OBJECT(ItemData, InGameProductData)
public:
    bool isLock = false;   ///< must be bought before it can be used
    CharacterStats stats;  ///< added while the item is in use

    /// Usable: not locked, or bought.
    virtual bool IsUnlock() const { return !isLock || IsBought(); }

    static void Describe(Fields<ItemData>& f);

protected:
    ItemData() = default;  // abstract: only its kinds are authored
    bool BuyOnlyOnce() const override { return true; }
};

}  // namespace arena
