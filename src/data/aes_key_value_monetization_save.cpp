/*
 * Keeps currency balances and the bought-items record in PrefsStore as pairs of cipher text and
 * IV. Stored pairs are read through DecryptStored, which sorts each into one of four states;
 * ReadBalance and ReadPurchasedItems turn that state into a fallback and a readable flag. Writes
 * seal the complete new value first and only then reach the store through Store, which also
 * flushes. The add and remove methods depend on one order: read, compute, seal, set an unreadable
 * pair aside, store.
 */
#include "src/data/aes_key_value_monetization_save.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "engine/base/log.h"
#include "engine/base/parse.h"
#include "engine/scene/ref_fields.h"
#include "engine/storage/prefs_store.h"
#include "src/data/encryption_utility.h"
#include "src/data/in_game_currency.h"

namespace arena {

void AesKeyValueMonetizationSave::Describe(Fields<AesKeyValueMonetizationSave>& f) {
    f("salt", &AesKeyValueMonetizationSave::salt);
}

ARENA_REGISTER(AesKeyValueMonetizationSave)

namespace {

using Save = AesKeyValueMonetizationSave;

std::string CurrencyKey(const std::string& name) {
    return std::string(Save::KeyCurrencyName) + "_" + name;
}
// "IV" stands before the underscore, so no currency name can make a balance key equal to an IV
// key: "gold" gives "AesSaveCurrency_gold" and "AesSaveCurrencyIV_gold".
std::string CurrencyIVKey(const std::string& name) {
    return std::string(Save::KeyCurrencyIVName) + "_" + name;
}

// Zero padding fills the last 16-byte block with NULs: "250" is encrypted as 3 digits and 13 NULs.
// They must go before the text is parsed as a number or JSON.
void StripTrailingNuls(std::string& text) {
    while (!text.empty() && text.back() == '\0') text.pop_back();
}

// Partial means one half of the pair is missing, empty or not text; Undecryptable means both
// halves are there but decryption failed. They stay apart because a balance falls back to its
// start amount for the first and to 0 for the second.
enum class Stored { Absent, Partial, Undecryptable, Ok };

struct Decrypted {
    Stored state = Stored::Absent;
    std::string text;     ///< the plain text without its zero padding, when Ok
    std::string problem;  ///< the error line for a pair that is stored but cannot be read
};

/// Decrypts the value under `key` with the IV under `ivKey`.
Decrypted DecryptStored(const std::string& key, const std::string& ivKey, const std::string& salt) {
    PrefsStore& prefs = PrefsStore::Default();
    const std::optional<std::string> storedCipher = prefs.FindString(key);
    const std::optional<std::string> storedIv = prefs.FindString(ivKey);
    // Catches a key that exists but yields no string. This must come before the value_or calls
    // below, which would turn it into an empty string and make it look as if nothing had been
    // stored.
    for (const std::string* k : {&key, &ivKey}) {
        if ((k == &key ? storedCipher : storedIv) || !prefs.HasKey(*k)) continue;
        return {Stored::Partial,
                {},
                fmt::format("[{}] '{}' holds a value that is not text; reading '{}' as nothing stored",
                            Save::Tag, *k, key)};
    }
    const std::string cipherText = storedCipher.value_or("");
    const std::string iv = storedIv.value_or("");
    // Two empty halves count as never stored, so they produce no error line and leave nothing to
    // set aside.
    if (cipherText.empty() && iv.empty()) return {};
    if (cipherText.empty() || iv.empty()) {
        return {Stored::Partial,
                {},
                fmt::format("[{}] '{}' is stored without '{}'; reading it as nothing stored", Save::Tag,
                            cipherText.empty() ? ivKey : key, cipherText.empty() ? key : ivKey)};
    }
    CryptoResult<std::string> plain = EncryptionUtility::AESDecrypt(cipherText, salt, iv);
    if (!plain) {
        return {Stored::Undecryptable,
                {},
                fmt::format("[{}] Cannot decrypt '{}': {}", Save::Tag, key, plain.error().message)};
    }
    Decrypted out{Stored::Ok, std::move(plain).value(), {}};
    StripTrailingNuls(out.text);
    return out;
}

}  // namespace

// The flag tells AddCurrency whether a stored pair has to be copied before it is overwritten.
// Absent is therefore readable: there is nothing to keep.
BaseMonetizationSave::StoredBalance AesKeyValueMonetizationSave::ReadBalance(const std::string& name,
                                                                             int32_t startAmount) const {
    const std::string key = CurrencyKey(name);
    const Decrypted d = DecryptStored(key, CurrencyIVKey(name), salt);
    if (!d.problem.empty()) ReportUnreadable(key, d.problem);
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
    // Zero padding carries no check of its own, so decrypting with a changed key can succeed and
    // give garbage. Parsing the number is what detects that case.
    if (!text::TryParseInt(d.text, value)) {
        ReportUnreadable(key, fmt::format("[{}] The balance stored under '{}' is not a number (was the key "
                                          "changed?); reading it as 0",
                                          Tag, key));
        return {0, false};
    }
    return {value, true};
}

// Each call generates its own IV, so sealing the same balance twice gives different cipher texts.
// The IV has to travel with its cipher text, which is why both are returned together.
std::optional<AesKeyValueMonetizationSave::Sealed> AesKeyValueMonetizationSave::Seal(
    std::string_view what, const std::string& plainText) const {
    Sealed sealed{{}, EncryptionUtility::GenerateIV()};
    CryptoResult<std::string> cipherText = EncryptionUtility::AESEncrypt(plainText, salt, sealed.iv);
    if (!cipherText) {
        Log::Error("[{}] Cannot store {}: {}", Tag, what, cipherText.error().message);
        return std::nullopt;
    }
    sealed.cipherText = std::move(cipherText).value();
    return sealed;
}

std::optional<std::string> AesKeyValueMonetizationSave::SealRecord(std::string_view what,
                                                                    const std::string& plain) const {
    const std::optional<Sealed> sealed = Seal(what, plain);
    if (!sealed) return std::nullopt;
    return sealed->iv + sealed->cipherText;
}

// Splits what SealRecord joined, relying on an IV of exactly 16 characters. A sealed "250" is 16
// IV characters plus 24 of Base64, 40 in all; 16 or fewer leave no cipher text to open. Failure is
// silent here, unlike in the balance and item reads.
std::optional<std::string> AesKeyValueMonetizationSave::OpenRecord(const std::string& sealed) const {
    constexpr size_t kIvLength = 16;
    if (sealed.size() <= kIvLength) return std::nullopt;
    CryptoResult<std::string> plain =
        EncryptionUtility::AESDecrypt(sealed.substr(kIvLength), salt, sealed.substr(0, kIvLength));
    if (!plain) return std::nullopt;
    std::string text = std::move(plain).value();
    StripTrailingNuls(text);
    return text;
}

// Both halves are set before the single flush, because a new cipher text beside an old IV would
// not decrypt to what was written.
bool AesKeyValueMonetizationSave::Store(std::string_view key, std::string_view ivKey, const Sealed& sealed) {
    PrefsStore& prefs = PrefsStore::Default();
    prefs.SetString(key, sealed.cipherText);
    prefs.SetString(ivKey, sealed.iv);
    return FlushWritten({key, ivKey});
}

int32_t AesKeyValueMonetizationSave::GetCurrency(const std::string& name) const {
    const InGameCurrencySetting* currency = FindCurrency(name);
    if (!currency) return 0;
    return ReadBalance(name, currency->startAmount).value;
}

void AesKeyValueMonetizationSave::SetCurrency(const std::string& name, int32_t amount) {
    if (!FindCurrency(name)) return;
    // The old balance is not read, so an unreadable one is replaced without a copy. When sealing
    // fails the stored pair stays as it was.
    if (const auto sealed = Seal(fmt::format("the balance of '{}'", name), std::to_string(amount)))
        (void)Store(CurrencyKey(name), CurrencyIVKey(name), *sealed);
}

bool AesKeyValueMonetizationSave::AddCurrency(const std::string& name, int32_t amount) {
    const InGameCurrencySetting* currency = FindCurrency(name);
    if (!currency) return false;
    // For an unreadable balance the change applies to the fallback: adding 50 stores 50 over a
    // pair that does not decrypt, but 150 over a half-missing pair whose start amount is 100.
    const StoredBalance current = ReadBalance(name, currency->startAmount);
    // Wide sum: a change past either end of the int32 range is refused instead of wrapping.
    const int64_t sum = int64_t{current.value} + amount;
    // With a balance of 30, a change of -30 gives 0 and passes, while -31 gives -1 and is refused.
    // 2147483647 plus 1 is refused as well.
    if (sum < 0 || sum > std::numeric_limits<int32_t>::max()) return false;
    // Encrypted before anything is set aside: a write that cannot happen copies nothing.
    const auto sealed = Seal(fmt::format("the balance of '{}'", name), std::to_string(sum));
    if (!sealed) return false;
    const std::string key = CurrencyKey(name);
    const std::string ivKey = CurrencyIVKey(name);
    // Both keys go in one call so that the copies share a suffix and still belong together. If no
    // place is free, returning here leaves the unreadable pair untouched.
    if (!current.readable && !SetAsideUnreadable(Tag, {key, ivKey})) return false;
    return Store(key, ivKey, *sealed);
}

bool AesKeyValueMonetizationSave::ReadPurchasedItems(PurchasedItems& out) const {
    out = {};
    const std::string key(KeyPurchasedItemsName);
    const Decrypted d = DecryptStored(key, std::string(KeyPurchasedItemsIVName), salt);
    if (!d.problem.empty()) ReportUnreadable(key, d.problem);
    if (d.state == Stored::Undecryptable) return false;
    // Absent and Partial both parse an empty object, so they share the normal path; Undecryptable
    // has already returned.
    const std::string json = d.state == Stored::Ok ? d.text : "{}";
    Log::Info("[AesKeyValueMonetizationSave] Loading Items From Json: {}", json);
    if (!PurchasedItems::FromJsonText(json, out)) {
        ReportUnreadable(key,
                         fmt::format("[{}] The bought items stored under '{}' are not a readable record; "
                                     "reading them as empty",
                                     Tag, key));
        return false;
    }
    // A half-stored pair gives an empty record but still returns false, so that callers copy the
    // remaining half before overwriting it.
    return d.state != Stored::Partial;
}

std::optional<AesKeyValueMonetizationSave::Sealed> AesKeyValueMonetizationSave::SealPurchasedItems(
    const PurchasedItems& items) const {
    const std::string json = items.ToJsonText();
    Log::Info("[AesKeyValueMonetizationSave] Saving Items To Json: {}", json);
    return Seal("the bought items", json);
}

BaseMonetizationSave::PurchasedItems AesKeyValueMonetizationSave::GetPurchasedItems() const {
    PurchasedItems items;
    (void)ReadPurchasedItems(items);
    return items;
}

void AesKeyValueMonetizationSave::SetPurchasedItems(const PurchasedItems& purchasedItems) {
    // Replaces the complete record without reading the old one, so nothing is merged and no
    // unreadable pair is set aside.
    if (const auto sealed = SealPurchasedItems(purchasedItems))
        (void)Store(KeyPurchasedItemsName, KeyPurchasedItemsIVName, *sealed);
}

void AesKeyValueMonetizationSave::AddPurchasedItem(const std::string& itemName) {
    PurchasedItems items;
    const bool readable = ReadPurchasedItems(items);
    // After an unreadable read the record is empty, so the one written holds just this item; the
    // earlier pair survives only as the copy made below.
    if (!items.Contains(itemName)) items.Add(itemName);
    const auto sealed = SealPurchasedItems(items);
    if (!sealed) return;
    if (!readable && !SetAsideUnreadable(Tag, {KeyPurchasedItemsName, KeyPurchasedItemsIVName})) return;
    (void)Store(KeyPurchasedItemsName, KeyPurchasedItemsIVName, *sealed);
}

void AesKeyValueMonetizationSave::RemovePurchasedItem(const std::string& itemName) {
    PurchasedItems items;
    const bool readable = ReadPurchasedItems(items);
    items.Remove(itemName);
    const auto sealed = SealPurchasedItems(items);
    if (!sealed) return;
    // Comes after sealing, so a failed encryption leaves no copy behind, and before Store, which
    // overwrites the pair being copied.
    if (!readable && !SetAsideUnreadable(Tag, {KeyPurchasedItemsName, KeyPurchasedItemsIVName})) return;
    (void)Store(KeyPurchasedItemsName, KeyPurchasedItemsIVName, *sealed);
}

}  // namespace arena
