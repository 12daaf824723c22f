/*
 * Keeps currency balances and the bought-items record in PrefsStore, one int per currency and one
 * JSON string for the items. Add and remove operations read, edit, set and flush, with no copy
 * cached here. Reads tell a missing value, which gives a default, from an unreadable one, which is
 * reported and flagged. The add and remove operations use that flag to set the old value aside
 * before writing over it.
 */
#include "src/data/key_value_monetization_save.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "engine/base/log.h"
#include "engine/storage/prefs_store.h"
#include "src/data/in_game_currency.h"

namespace arena {

ARENA_REGISTER(KeyValueMonetizationSave)

namespace {
std::string CurrencyKey(const std::string& name) {
    return std::string(KeyValueMonetizationSave::KeyCurrencyName) + "_" + name;
}
}  // namespace

BaseMonetizationSave::StoredBalance KeyValueMonetizationSave::ReadBalance(const std::string& key,
                                                                          int32_t startAmount) const {
    PrefsStore& prefs = PrefsStore::Default();
    if (const std::optional<int32_t> stored = prefs.FindInt(key)) return {*stored, true};
    // Tested after FindInt(), so it parts an absent key from one of the wrong type. An absent key
    // counts as readable: nothing needs setting aside before the first write.
    if (!prefs.HasKey(key)) return {startAmount, true};
    ReportUnreadable(
        key,
        fmt::format("[{}] The balance stored under '{}' is not an int; reading the start amount", Tag, key));
    return {startAmount, false};
}

int32_t KeyValueMonetizationSave::GetCurrency(const std::string& name) const {
    const InGameCurrencySetting* currency = FindCurrency(name);
    if (!currency) return 0;
    return ReadBalance(CurrencyKey(name), currency->startAmount).value;
}

void KeyValueMonetizationSave::SetCurrency(const std::string& name, int32_t amount) {
    // An id FindCurrency() does not know is ignored, so no key is created for it.
    if (!FindCurrency(name)) return;
    const std::string key = CurrencyKey(name);
    PrefsStore::Default().SetInt(key, amount);
    (void)FlushWritten({key});
}

bool KeyValueMonetizationSave::AddCurrency(const std::string& name, int32_t amount) {
    const InGameCurrencySetting* currency = FindCurrency(name);
    if (!currency) return false;
    const std::string key = CurrencyKey(name);
    const StoredBalance current = ReadBalance(key, currency->startAmount);
    // Wide sum: a change past either end of the int32 range is refused instead of wrapping.
    const int64_t sum = int64_t{current.value} + amount;
    // The lower bound is zero, not the int32 minimum: balance 50 with amount -80 gives -30, is
    // refused and leaves the stored value untouched. With nothing stored, start amount 100 plus 20
    // writes 120, and startAmount no longer counts for that key.
    if (sum < 0 || sum > std::numeric_limits<int32_t>::max()) return false;
    // If the unreadable value cannot be set aside, the change is given up, so that value is not
    // overwritten.
    if (!current.readable && !SetAsideUnreadable(Tag, {key})) return false;
    PrefsStore::Default().SetInt(key, static_cast<int32_t>(sum));
    return FlushWritten({key});
}

bool KeyValueMonetizationSave::ReadPurchasedItems(PurchasedItems& out) const {
    out = {};
    PrefsStore& prefs = PrefsStore::Default();
    const std::optional<std::string> text = prefs.FindString(KeyPurchasedItemsName);
    if (!text && !prefs.HasKey(KeyPurchasedItemsName)) return true;  // nothing stored reads as "{}"
    if (text && PurchasedItems::FromJsonText(*text, out)) return true;
    ReportUnreadable(KeyPurchasedItemsName,
                     fmt::format("[{}] The bought items stored under '{}' are not a readable record; reading "
                                 "them as empty",
                                 Tag, KeyPurchasedItemsName));
    return false;
}

bool KeyValueMonetizationSave::WritePurchasedItems(const PurchasedItems& items) {
    PrefsStore::Default().SetString(KeyPurchasedItemsName, items.ToJsonText());
    return FlushWritten({KeyPurchasedItemsName});
}

BaseMonetizationSave::PurchasedItems KeyValueMonetizationSave::GetPurchasedItems() const {
    PurchasedItems items;
    (void)ReadPurchasedItems(items);
    return items;
}

void KeyValueMonetizationSave::SetPurchasedItems(const PurchasedItems& purchasedItems) {
    (void)WritePurchasedItems(purchasedItems);
}

void KeyValueMonetizationSave::AddPurchasedItem(const std::string& itemName) {
    PurchasedItems items;
    if (!ReadPurchasedItems(items) && !SetAsideUnreadable(Tag, {KeyPurchasedItemsName})) return;
    // Guards against duplicate entries; a repeated purchase still rewrites and flushes the same
    // record.
    if (!items.Contains(itemName)) items.Add(itemName);
    (void)WritePurchasedItems(items);
}

void KeyValueMonetizationSave::RemovePurchasedItem(const std::string& itemName) {
    PurchasedItems items;
    if (!ReadPurchasedItems(items) && !SetAsideUnreadable(Tag, {KeyPurchasedItemsName})) return;
    items.Remove(itemName);
    (void)WritePurchasedItems(items);
}

}  // namespace arena
