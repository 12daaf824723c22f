#pragma once
// AesKeyValueMonetizationSave: balances and bought items encrypted with AES-CBC (zero padding)
// under the authored key `salt`, a fresh IV on every write.
//   "AesSaveCurrency_<id>"      Base64 cipher text of the balance as decimal text
//   "AesSaveCurrencyIV_<id>"    the 16-character IV of that cipher text
//   "AesSavePurchasedItems"     Base64 cipher text of the JSON of PurchasedItems
//   "AesSavePurchasedItemsIV"   its IV
//
// `salt` is authored on the component (16, 24 or 32 bytes of UTF-8); it is never logged. An empty
// or wrongly sized salt makes every write fail with an error line and store nothing.
//
// Unreadable stored values: cipher text that is not Base64, not whole cipher blocks, that cannot
// be decrypted (no key), or a cipher text without its IV, give an error line naming the key and
// read as the fallback: 0 for a balance (the same as a balance that does not decrypt to a number,
// e.g. after the salt changed) and an empty record for bought items (also when the decrypted text
// is not JSON). Reading never writes; Add/Remove keep the unreadable value under
// "<key>.unreadable" (cipher text and IV alike) before they write the new one.

#include <string>
#include <string_view>

#include "src/data/base_monetization_save.h"

namespace arena {

class AesKeyValueMonetizationSave : public BaseMonetizationSave {
    ARENA_OBJECT(AesKeyValueMonetizationSave, BaseMonetizationSave)
public:
    static constexpr std::string_view Tag = "AesKeyValueMonetizationSave";
    static constexpr std::string_view KeyCurrencyName = "AesSaveCurrency";
    static constexpr std::string_view KeyPurchasedItemsName = "AesSavePurchasedItems";
    static constexpr std::string_view KeyCurrencyIVName = "AesSaveCurrencyIV";
    static constexpr std::string_view KeyPurchasedItemsIVName = "AesSavePurchasedItemsIV";

    std::string salt;  ///< the AES key text; authored, no default

    int32_t GetCurrency(const std::string& name) const override;
    void SetCurrency(const std::string& name, int32_t amount) override;
    bool AddCurrency(const std::string& name, int32_t amount) override;
    PurchasedItems GetPurchasedItems() const override;
    void SetPurchasedItems(const PurchasedItems& purchasedItems) override;
    void AddPurchasedItem(const std::string& itemName) override;
    void RemovePurchasedItem(const std::string& itemName) override;

    static void Describe(Fields<AesKeyValueMonetizationSave>& f) {
        f("salt", &AesKeyValueMonetizationSave::salt);
    }

private:
    struct Read {
        int32_t value = 0;
        bool readable = true;
    };
    Read ReadBalance(const std::string& name, int32_t startAmount) const;
    bool WriteBalance(const std::string& name, int32_t amount);
    /// False when stored text exists but is not readable (`out` is then empty).
    bool ReadPurchasedItems(PurchasedItems& out) const;
    bool WritePurchasedItems(const PurchasedItems& items);
};

}  // namespace arena
