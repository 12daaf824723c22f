#pragma once
// PlayerSave: the local player profile in PrefsStore::Default(), plain. Static accessors only;
// every read goes to the store and every write is flushed at once.
//
// Selections are positions in the catalog's "available" lists, not item ids; the catalog repairs
// out-of-range positions at start-up.

#include <cstdint>
#include <string>
#include <string_view>

#include "src/data/ordered_map.h"

namespace arena {

class PlayerSave {
public:
    PlayerSave() = delete;

    static constexpr std::string_view KeyPlayerName = "SavePlayerName";
    static constexpr std::string_view KeyCharacter = "SaveSelectCharacter";
    static constexpr std::string_view KeyHead = "SaveSelectHead";
    static constexpr std::string_view KeyWeapons = "SaveSelectWeapons";
    static constexpr std::string_view KeyLevel = "SaveLevelPlayer";
    static constexpr std::string_view KeyExp = "SaveExpPlayer";

    /// Weapon slot position (a weapon's equipPosition) -> index into the available weapons.
    using WeaponMap = OrderedMap<int32_t, int32_t>;

    /// The stored name; on first use a guest name ("Guest-0042") is generated and stored.
    static std::string GetPlayerName();
    static void SetPlayerName(std::string_view value);
    /// Index into the available character bodies (0 when absent).
    static int32_t GetCharacter();
    static void SetCharacter(int32_t value);
    /// Index into the available heads (0 when absent).
    static int32_t GetHead();
    static void SetHead(int32_t value);
    /// Parses the stored "0:2|1:5" text; malformed items are skipped, the first item of a position
    /// wins. A new map on every call.
    static WeaponMap GetWeapons();
    static void SetWeapons(const WeaponMap& values);
    /// 1 when absent.
    static int32_t GetLevel();
    static void SetLevel(int32_t lvl);
    /// 0 when absent.
    static int32_t GetExp();
    static void SetExp(int32_t exp);

    /// The "COIN" balance of MonetizationManager::Save(); 0 (with a warning) while no manager exists.
    static int32_t GetMoney();
    /// Overwrites the "COIN" balance; ignored (with a warning) while no manager exists.
    static void SetMoney(int32_t value);

    /// The text form of a weapons map ("0:2|1:5"; "" for an empty map).
    static std::string FormatWeapons(const WeaponMap& values);
    /// Parses the text form as GetWeapons does.
    static WeaponMap ParseWeapons(std::string_view text);
    /// "Guest-" and the number with at least four digits.
    static std::string GuestName(int32_t number);
};

}  // namespace arena
