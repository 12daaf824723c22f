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
// be decrypted (no key), a cipher text without its IV, or a cipher text or IV that is not text, give
// an error line naming the key (once until it is written again) and read as the fallback: 0 for a
// balance that is stored but does not decrypt to a number (e.g. after the salt changed), the start
// amount for one whose cipher text or IV is missing or not text, an empty record for bought items.
// Reading never writes; Add/Remove keep the unreadable value under "<key>.unreadable" (cipher text
// and IV alike) in the same flush as the new value, after that value was encrypted.

#include <optional>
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
    /// The IV's 16 characters, then the Base64 cipher text.
    std::optional<std::string> SealRecord(std::string_view what, const std::string& plain) const override;
    std::optional<std::string> OpenRecord(const std::string& sealed) const override;

    static void Describe(Fields<AesKeyValueMonetizationSave>& f);

private:
    struct Sealed {
        std::string cipherText;
        std::string iv;
    };
    StoredBalance ReadBalance(const std::string& name, int32_t startAmount) const;
    /// Encrypts under a fresh IV; nullopt (with an error line naming `what`) when `salt` is unusable.
    std::optional<Sealed> Seal(std::string_view what, const std::string& plainText) const;
    /// Writes a sealed value and its IV and flushes; true when they are on disk.
    static bool Store(std::string_view key, std::string_view ivKey, const Sealed& sealed);
    /// False when a value is stored but is not readable (`out` is then empty).
    bool ReadPurchasedItems(PurchasedItems& out) const;
    std::optional<Sealed> SealPurchasedItems(const PurchasedItems& items) const;
};

}  // namespace arena
