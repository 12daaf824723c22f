/*
 * Edits and searches the list of bought product ids with linear scans, and turns the record into
 * JSON and back through the field named in Describe. Renaming that field would orphan the lists
 * already stored.
 */
#include "src/data/purchased_items.h"

#include <algorithm>

#include "engine/reflect/json_record.h"
#include "engine/scene/ref_fields.h"

namespace arena {

void PurchasedItems::Describe(Fields<PurchasedItems>& f) {
    f("itemNames", &PurchasedItems::itemNames);
}

ARENA_REGISTER(PurchasedItems)

bool PurchasedItems::Remove(std::string_view itemName) {
    // Erasing one match keeps repeat purchases: removing A from A, B, A leaves B, A.
    auto it = std::find(itemNames.begin(), itemNames.end(), itemName);
    if (it == itemNames.end()) return false;
    itemNames.erase(it);
    return true;
}

bool PurchasedItems::Contains(std::string_view itemName) const {
    return std::find(itemNames.begin(), itemNames.end(), itemName) != itemNames.end();
}

std::string PurchasedItems::ToJsonText() const {
    return ToJson(*this);
}

bool PurchasedItems::FromJsonText(std::string_view text, PurchasedItems& out) {
    // Parsing goes into a temporary, so a failure part way cannot disturb the caller's record.
    PurchasedItems parsed;
    if (!FromJson(text, parsed)) return false;
    out = std::move(parsed);
    return true;
}

}  // namespace arena
