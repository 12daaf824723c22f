/*
 * Describes the two fields an item adds to a product and registers the type.
 */
#include "src/data/item_data.h"

#include "engine/scene/ref_fields.h"

namespace arena {

void ItemData::Describe(Fields<ItemData>& f) {
    f("isLock", &ItemData::isLock);
    f("stats", &ItemData::stats);
}

ARENA_REGISTER(ItemData)

}  // namespace arena
