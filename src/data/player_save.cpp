/*
 * Reads and writes the player's profile: name, character, head, weapons, level and experience go
 * to PrefsStore, while money goes to the monetization store. The PrefsStore setters flush at once,
 * so a change does not wait for a later save. Integer reads fall back to a default when a key is
 * absent, and a missing player name is created and stored on first read. Money needs a live
 * MonetizationManager; without one it reads 0 and writes nothing.
 */
#include "src/data/player_save.h"

#include "engine/base/format.h"
#include "engine/base/log.h"
#include "engine/base/parse.h"
#include "engine/base/random.h"
#include "engine/base/strings.h"
#include "engine/storage/prefs_store.h"
#include "src/data/monetization_manager.h"

namespace arena {

namespace {

// Must match a registered currency id: for an unknown one KeyValueMonetizationSave reads 0 and
// ignores writes.
constexpr const char* kMoneyCurrency = "COIN";

int32_t GetInt(std::string_view key, int32_t fallback) {
    return PrefsStore::Default().GetInt(key, fallback);
}

void SetInt(std::string_view key, int32_t value) {
    PrefsStore& prefs = PrefsStore::Default();
    prefs.SetInt(key, value);
    (void)prefs.Flush();
}

void SetString(std::string_view key, std::string_view value) {
    PrefsStore& prefs = PrefsStore::Default();
    prefs.SetString(key, value);
    (void)prefs.Flush();
}

}  // namespace

std::string PlayerSave::GuestName(int32_t number) {
    // Pads to four digits: 7 becomes "Guest-0007".
    return "Guest-" + text::FormatZeroPad(number, 4);
}

std::string PlayerSave::GetPlayerName() {
    PrefsStore& prefs = PrefsStore::Default();
    // Stored at once, so later reads return the same guest name rather than a new random one.
    if (!prefs.HasKey(KeyPlayerName)) SetString(KeyPlayerName, GuestName(Random::Range(1, 9999)));
    return prefs.GetString(KeyPlayerName);
}

void PlayerSave::SetPlayerName(std::string_view value) {
    SetString(KeyPlayerName, value);
}

int32_t PlayerSave::GetCharacter() {
    return GetInt(KeyCharacter, 0);
}

void PlayerSave::SetCharacter(int32_t value) {
    SetInt(KeyCharacter, value);
}

int32_t PlayerSave::GetHead() {
    return GetInt(KeyHead, 0);
}

void PlayerSave::SetHead(int32_t value) {
    SetInt(KeyHead, value);
}

PlayerSave::WeaponMap PlayerSave::ParseWeapons(std::string_view text) {
    WeaponMap result;
    for (const std::string& item : text::Split(text, '|')) {
        const std::vector<std::string> pieces = text::Split(item, ':');
        int32_t position = 0;
        int32_t index = 0;
        // A malformed item is skipped and the rest still load: "0:3|x:2|1:5|0:9" gives 0 to 3 and
        // 1 to 5, as x is no int and Add() refuses the second 0.
        if (pieces.size() != 2 || !text::TryParseInt(pieces[0], position) ||
            !text::TryParseInt(pieces[1], index))
            continue;
        result.Add(position, index);  // the first item of a position wins
    }
    return result;
}

// Writes the form ParseWeapons() reads, in map order, so a round trip keeps both entries and
// order; an empty map gives an empty string.
std::string PlayerSave::FormatWeapons(const WeaponMap& values) {
    std::string out;
    for (const auto& [position, index] : values) {
        if (!out.empty()) out += '|';
        out += std::to_string(position) + ":" + std::to_string(index);
    }
    return out;
}

PlayerSave::WeaponMap PlayerSave::GetWeapons() {
    return ParseWeapons(PrefsStore::Default().GetString(KeyWeapons));
}

void PlayerSave::SetWeapons(const WeaponMap& values) {
    SetString(KeyWeapons, FormatWeapons(values));
}

int32_t PlayerSave::GetLevel() {
    return GetInt(KeyLevel, 1);
}

void PlayerSave::SetLevel(int32_t lvl) {
    SetInt(KeyLevel, lvl);
}

int32_t PlayerSave::GetExp() {
    return GetInt(KeyExp, 0);
}

void PlayerSave::SetExp(int32_t exp) {
    SetInt(KeyExp, exp);
}

int32_t PlayerSave::GetMoney() {
    BaseMonetizationSave* save = MonetizationManager::Save();
    if (!save) {
        Log::Warning("PlayerSave::GetMoney: no MonetizationManager exists yet; reading 0");
        return 0;
    }
    return save->GetCurrency(kMoneyCurrency);
}

void PlayerSave::SetMoney(int32_t value) {
    BaseMonetizationSave* save = MonetizationManager::Save();
    if (!save) {
        Log::Warning("PlayerSave::SetMoney: no MonetizationManager exists yet; nothing stored");
        return;
    }
    save->SetCurrency(kMoneyCurrency, value);
}

}  // namespace arena
