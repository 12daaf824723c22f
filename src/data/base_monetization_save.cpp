/*
 * Gives the concrete stores their shared handling of currency lookup and of stored values that
 * cannot be read. A read reports such a value through ReportUnreadable; a write that replaces it
 * calls SetAsideUnreadable, stores the new value, then calls FlushWritten. The set of reported
 * keys links these steps: a key enters on its first report and leaves after a successful flush, so
 * a later unreadable value is logged again.
 */
#include "src/data/base_monetization_save.h"

#include <optional>
#include <set>
#include <vector>

#include "engine/base/log.h"
#include "engine/storage/prefs_store.h"
#include "src/core/static_reset.h"
#include "src/data/monetization_manager.h"

namespace arena {

ARENA_REGISTER(BaseMonetizationSave)

namespace {

// Keys whose unreadable value was reported this run and not written since.
std::set<std::string, std::less<>>& Reported() {
    static std::set<std::string, std::less<>> keys;
    return keys;
}

[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { Reported().clear(); });

std::string KeptSuffix(int n) {
    return n == 1 ? ".unreadable" : ".unreadable." + std::to_string(n);
}

std::string Kept(std::string_view key, int n) {
    return std::string(key) + KeptSuffix(n);
}

}  // namespace

const InGameCurrencySetting* BaseMonetizationSave::FindCurrency(const std::string& name) {
    return MonetizationManager::Currencies().Find(name);
}

void BaseMonetizationSave::ReportUnreadable(std::string_view key, std::string_view line) {
    // emplace yields true only for a key not yet in the set, so repeated reads stay silent.
    if (Reported().emplace(key).second) Log::Write(LogLevel::Error, line);
}

bool BaseMonetizationSave::SetAsideUnreadable(std::string_view tag,
                                              std::initializer_list<std::string_view> keys) {
    PrefsStore& prefs = PrefsStore::Default();
    std::vector<std::optional<std::string>> values;
    bool anyStored = false;
    for (std::string_view key : keys) {
        values.push_back(prefs.GetValueText(key));
        anyStored = anyStored || values.back().has_value();
    }
    if (!anyStored) return true;
    // Something was stored, so the list has at least one key and begin() may be dereferenced.
    const std::string_view first = *keys.begin();
    for (int n = 1; n <= MaxKeptUnreadable; ++n) {
        bool taken = false;
        bool same = true;
        size_t i = 0;
        for (std::string_view key : keys) {
            const std::optional<std::string> kept = prefs.GetValueText(Kept(key, n));
            taken = taken || kept.has_value();
            // Comparing optionals makes an absent key match only an absent copy: with A stored and
            // B missing, a place holding A's text and no B counts as the same.
            same = same && kept == values[i++];
        }
        // An earlier add kept these values but its own write did not land: one copy is enough.
        if (same) return true;
        // Tested after `same`, because a place with matching copies is also taken.
        if (taken) continue;
        i = 0;
        for (std::string_view key : keys) {
            const std::optional<std::string>& value = values[i++];
            if (!value) continue;
            prefs.SetString(Kept(key, n), *value);
            Log::Error("[{}] Keeping the unreadable value of '{}' under '{}' before writing a new one", tag,
                       key, Kept(key, n));
        }
        return true;
    }
    Log::Error(
        "[{}] Cannot keep the unreadable value of '{}': '{}' to '{}' are all taken; it stays in place and "
        "the new value is not written",
        tag, first, Kept(first, 1), Kept(first, MaxKeptUnreadable));
    return false;
}

bool BaseMonetizationSave::FlushWritten(std::initializer_list<std::string_view> written) {
    // A failed flush leaves the keys marked as reported, since their new values are not known to
    // be on disk.
    if (!PrefsStore::Default().Flush()) return false;
    for (std::string_view key : written) {
        if (auto it = Reported().find(key); it != Reported().end()) Reported().erase(it);
    }
    return true;
}

}  // namespace arena
