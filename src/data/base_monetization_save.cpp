#include "src/data/base_monetization_save.h"

#include "engine/base/log.h"
#include "engine/storage/prefs_store.h"
#include "src/data/monetization_manager.h"

namespace arena {

ARENA_REGISTER(BaseMonetizationSave)

const InGameCurrencySetting* BaseMonetizationSave::FindCurrency(const std::string& name) {
    return MonetizationManager::Currencies().Find(name);
}

std::string BaseMonetizationSave::KeepUnreadable(std::string_view tag,
                                                 std::initializer_list<std::string_view> keys) {
    PrefsStore& prefs = PrefsStore::Default();
    bool anyStored = false;
    for (std::string_view key : keys) anyStored = anyStored || prefs.HasKey(key);
    if (!anyStored) return "";
    // One suffix free for every key, so a cipher text and its IV stay together.
    std::string suffix = ".unreadable";
    for (int n = 2;; ++n) {
        bool taken = false;
        for (std::string_view key : keys) taken = taken || prefs.HasKey(std::string(key) + suffix);
        if (!taken) break;
        suffix = ".unreadable." + std::to_string(n);
    }
    for (std::string_view key : keys) {
        if (!prefs.HasKey(key)) continue;
        prefs.SetString(std::string(key) + suffix, prefs.GetString(key));
        Log::Error("[{}] Kept the unreadable value of '{}' under '{}{}' before writing a new one", tag, key,
                   key, suffix);
    }
    (void)prefs.Flush();
    return suffix;
}

}  // namespace arena
