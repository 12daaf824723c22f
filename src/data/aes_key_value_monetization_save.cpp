#include "src/data/aes_key_value_monetization_save.h"

#include <cstdint>
#include <limits>

#include "engine/base/log.h"
#include "engine/base/parse.h"
#include "engine/storage/prefs_store.h"
#include "src/data/encryption_utility.h"
#include "src/data/in_game_currency.h"

namespace arena {

ARENA_REGISTER(AesKeyValueMonetizationSave)

namespace {

using Save = AesKeyValueMonetizationSave;

std::string CurrencyKey(const std::string& name) {
    return std::string(Save::KeyCurrencyName) + "_" + name;
}
std::string CurrencyIVKey(const std::string& name) {
    return std::string(Save::KeyCurrencyIVName) + "_" + name;
}

void StripTrailingNuls(std::string& text) {
    while (!text.empty() && text.back() == '\0') text.pop_back();
}

enum class Stored { Absent, Partial, Undecryptable, Ok };

struct Decrypted {
    Stored state = Stored::Absent;
    std::string text;  ///< the plain text without its zero padding, when Ok
};

/// Decrypts the value under `key` with the IV under `ivKey`; logs an error naming the key when the
/// pair is stored but cannot be decrypted.
Decrypted DecryptStored(const std::string& key, const std::string& ivKey, const std::string& salt) {
    PrefsStore& prefs = PrefsStore::Default();
    const std::string cipherText = prefs.GetString(key);
    const std::string iv = prefs.GetString(ivKey);
    if (cipherText.empty() && iv.empty()) return {};
    if (cipherText.empty() || iv.empty()) {
        Log::Error("[{}] '{}' is stored without '{}'; reading it as nothing stored", Save::Tag,
                   cipherText.empty() ? ivKey : key, cipherText.empty() ? key : ivKey);
        return {Stored::Partial, {}};
    }
    CryptoResult<std::string> plain = EncryptionUtility::AESDecrypt(cipherText, salt, iv);
    if (!plain) {
        Log::Error("[{}] Cannot decrypt '{}': {}", Save::Tag, key, plain.error().message);
        return {Stored::Undecryptable, {}};
    }
    Decrypted out{Stored::Ok, std::move(plain).value()};
    StripTrailingNuls(out.text);
    return out;
}

}  // namespace

AesKeyValueMonetizationSave::Read AesKeyValueMonetizationSave::ReadBalance(const std::string& name,
                                                                           int32_t startAmount) const {
    const std::string key = CurrencyKey(name);
    const Decrypted d = DecryptStored(key, CurrencyIVKey(name), salt);
    switch (d.state) {
        case Stored::Absent:
            return {startAmount, true};
        case Stored::Partial:
            return {startAmount, false};
        case Stored::Undecryptable:
            return {0, false};
        case Stored::Ok:
            break;
    }
    int32_t value = 0;
    if (!text::TryParseInt(d.text, value)) {
        Log::Error(
            "[{}] The balance stored under '{}' is not a number (was the key changed?); reading it as 0", Tag,
            key);
        return {0, false};
    }
    return {value, true};
}

bool AesKeyValueMonetizationSave::WriteBalance(const std::string& name, int32_t amount) {
    const std::string iv = EncryptionUtility::GenerateIV();
    CryptoResult<std::string> cipherText = EncryptionUtility::AESEncrypt(std::to_string(amount), salt, iv);
    if (!cipherText) {
        Log::Error("[{}] Cannot store the balance of '{}': {}", Tag, name, cipherText.error().message);
        return false;
    }
    PrefsStore& prefs = PrefsStore::Default();
    prefs.SetString(CurrencyKey(name), cipherText.value());
    prefs.SetString(CurrencyIVKey(name), iv);
    (void)prefs.Flush();
    return true;
}

int32_t AesKeyValueMonetizationSave::GetCurrency(const std::string& name) const {
    const InGameCurrencySetting* currency = FindCurrency(name);
    if (!currency) return 0;
    return ReadBalance(name, currency->startAmount).value;
}

void AesKeyValueMonetizationSave::SetCurrency(const std::string& name, int32_t amount) {
    if (!FindCurrency(name)) return;
    (void)WriteBalance(name, amount);
}

bool AesKeyValueMonetizationSave::AddCurrency(const std::string& name, int32_t amount) {
    const InGameCurrencySetting* currency = FindCurrency(name);
    if (!currency) return false;
    const Read current = ReadBalance(name, currency->startAmount);
    // Wide sum: a change past either end of the int32 range is refused instead of wrapping.
    const int64_t sum = int64_t{current.value} + amount;
    if (sum < 0 || sum > std::numeric_limits<int32_t>::max()) return false;
    if (!current.readable) KeepUnreadable(Tag, {CurrencyKey(name), CurrencyIVKey(name)});
    return WriteBalance(name, static_cast<int32_t>(sum));
}

bool AesKeyValueMonetizationSave::ReadPurchasedItems(PurchasedItems& out) const {
    out = {};
    const std::string key(KeyPurchasedItemsName);
    const Decrypted d = DecryptStored(key, std::string(KeyPurchasedItemsIVName), salt);
    if (d.state == Stored::Undecryptable) return false;
    const std::string json = d.state == Stored::Ok ? d.text : "{}";
    Log::Info("[AesKeyValueMonetizationSave] Loading Items From Json: {}", json);
    if (!PurchasedItems::FromJsonText(json, out)) {
        Log::Error("[{}] The bought items stored under '{}' are not a readable record; reading them as empty",
                   Tag, key);
        return false;
    }
    return d.state != Stored::Partial;
}

bool AesKeyValueMonetizationSave::WritePurchasedItems(const PurchasedItems& items) {
    const std::string json = items.ToJsonText();
    Log::Info("[AesKeyValueMonetizationSave] Saving Items To Json: {}", json);
    const std::string iv = EncryptionUtility::GenerateIV();
    CryptoResult<std::string> cipherText = EncryptionUtility::AESEncrypt(json, salt, iv);
    if (!cipherText) {
        Log::Error("[{}] Cannot store the bought items: {}", Tag, cipherText.error().message);
        return false;
    }
    PrefsStore& prefs = PrefsStore::Default();
    prefs.SetString(KeyPurchasedItemsName, cipherText.value());
    prefs.SetString(KeyPurchasedItemsIVName, iv);
    (void)prefs.Flush();
    return true;
}

BaseMonetizationSave::PurchasedItems AesKeyValueMonetizationSave::GetPurchasedItems() const {
    PurchasedItems items;
    (void)ReadPurchasedItems(items);
    return items;
}

void AesKeyValueMonetizationSave::SetPurchasedItems(const PurchasedItems& purchasedItems) {
    (void)WritePurchasedItems(purchasedItems);
}

void AesKeyValueMonetizationSave::AddPurchasedItem(const std::string& itemName) {
    PurchasedItems items;
    if (!ReadPurchasedItems(items)) KeepUnreadable(Tag, {KeyPurchasedItemsName, KeyPurchasedItemsIVName});
    if (!items.Contains(itemName)) items.Add(itemName);
    (void)WritePurchasedItems(items);
}

void AesKeyValueMonetizationSave::RemovePurchasedItem(const std::string& itemName) {
    PurchasedItems items;
    if (!ReadPurchasedItems(items)) KeepUnreadable(Tag, {KeyPurchasedItemsName, KeyPurchasedItemsIVName});
    items.Remove(itemName);
    (void)WritePurchasedItems(items);
}

}  // namespace arena
