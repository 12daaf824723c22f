#include "src/data/key_value_monetization_save.h"

#include <cstdint>
#include <limits>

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

int32_t KeyValueMonetizationSave::GetCurrency(const std::string& name) const {
    const InGameCurrencySetting* currency = FindCurrency(name);
    if (!currency) return 0;
    return PrefsStore::Default().GetInt(CurrencyKey(name), currency->startAmount);
}

void KeyValueMonetizationSave::SetCurrency(const std::string& name, int32_t amount) {
    if (!FindCurrency(name)) return;
    PrefsStore& prefs = PrefsStore::Default();
    prefs.SetInt(CurrencyKey(name), amount);
    (void)prefs.Flush();
}

bool KeyValueMonetizationSave::AddCurrency(const std::string& name, int32_t amount) {
    if (!FindCurrency(name)) return false;
    // Wide sum: a change past either end of the int32 range is refused instead of wrapping.
    const int64_t sum = int64_t{GetCurrency(name)} + amount;
    if (sum < 0 || sum > std::numeric_limits<int32_t>::max()) return false;
    SetCurrency(name, static_cast<int32_t>(sum));
    return true;
}

bool KeyValueMonetizationSave::ReadPurchasedItems(PurchasedItems& out) const {
    out = {};
    const std::string text = PrefsStore::Default().GetString(KeyPurchasedItemsName, "{}");
    if (PurchasedItems::FromJsonText(text, out)) return true;
    Log::Error("[{}] The bought items stored under '{}' are not a readable record; reading them as empty",
               Tag, KeyPurchasedItemsName);
    return false;
}

BaseMonetizationSave::PurchasedItems KeyValueMonetizationSave::GetPurchasedItems() const {
    PurchasedItems items;
    (void)ReadPurchasedItems(items);
    return items;
}

void KeyValueMonetizationSave::SetPurchasedItems(const PurchasedItems& purchasedItems) {
    PrefsStore& prefs = PrefsStore::Default();
    prefs.SetString(KeyPurchasedItemsName, purchasedItems.ToJsonText());
    (void)prefs.Flush();
}

void KeyValueMonetizationSave::AddPurchasedItem(const std::string& itemName) {
    PurchasedItems items;
    if (!ReadPurchasedItems(items)) KeepUnreadable(Tag, {KeyPurchasedItemsName});
    if (!items.Contains(itemName)) items.Add(itemName);
    SetPurchasedItems(items);
}

void KeyValueMonetizationSave::RemovePurchasedItem(const std::string& itemName) {
    PurchasedItems items;
    if (!ReadPurchasedItems(items)) KeepUnreadable(Tag, {KeyPurchasedItemsName});
    items.Remove(itemName);
    SetPurchasedItems(items);
}

}  // namespace arena
