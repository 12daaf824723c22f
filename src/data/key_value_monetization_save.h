#pragma once
// KeyValueMonetizationSave: balances and bought items in plain form.
//   "SaveCurrency_<id>"    int     the balance
//   "SavePurchasedItems"   string  JSON of PurchasedItems
// A balance of another type (or a hand-edited malformed int) reads as the start amount, and
// bought-items text that is not a JSON record (or a value that is not text) as an empty record, with
// an error line naming the key; the next Add/Remove keeps it under "<key>.unreadable".

#include <string_view>

#include "src/data/base_monetization_save.h"

namespace arena {

class KeyValueMonetizationSave : public BaseMonetizationSave {
    ARENA_OBJECT(KeyValueMonetizationSave, BaseMonetizationSave)
public:
    static constexpr std::string_view Tag = "KeyValueMonetizationSave";
    static constexpr std::string_view KeyCurrencyName = "SaveCurrency";
    static constexpr std::string_view KeyPurchasedItemsName = "SavePurchasedItems";

    int32_t GetCurrency(const std::string& name) const override;
    void SetCurrency(const std::string& name, int32_t amount) override;
    bool AddCurrency(const std::string& name, int32_t amount) override;
    PurchasedItems GetPurchasedItems() const override;
    void SetPurchasedItems(const PurchasedItems& purchasedItems) override;
    void AddPurchasedItem(const std::string& itemName) override;
    void RemovePurchasedItem(const std::string& itemName) override;

private:
    StoredBalance ReadBalance(const std::string& key, int32_t startAmount) const;
    /// False when a value is stored but is not readable (`out` is then empty).
    bool ReadPurchasedItems(PurchasedItems& out) const;
    bool WritePurchasedItems(const PurchasedItems& items);
};

}  // namespace arena
