#pragma once
// The bought-items record of the monetization stores, stored as compact JSON:
// {"itemNames":["A","B"]}; the empty record is {"itemNames":[]} (16 bytes).

#include <string>
#include <string_view>
#include <vector>

#include "engine/reflect/fields.h"

namespace arena {

struct PurchasedItems {
    ARENA_RECORD(PurchasedItems, void)
public:
    std::vector<std::string> itemNames;  ///< bought product ids in purchase order

    void Add(const std::string& itemName) { itemNames.push_back(itemName); }
    /// Removes the first occurrence; false when there was none.
    bool Remove(std::string_view itemName);
    /// Exact, case-sensitive match.
    bool Contains(std::string_view itemName) const;

    /// Compact JSON text.
    std::string ToJsonText() const;
    /// Parses stored text: "{}" or an object without the field gives an empty record. Trailing NULs
    /// (zero-padded decryption) are ignored. False, leaving `out` untouched, when the text is not a
    /// JSON object or the field has the wrong type.
    [[nodiscard]] static bool FromJsonText(std::string_view text, PurchasedItems& out);

    friend bool operator==(const PurchasedItems&, const PurchasedItems&) = default;

    static void Describe(Fields<PurchasedItems>& f);
};

}  // namespace arena
