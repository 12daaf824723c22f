#pragma once
// BotData: one bot preset. Its indexes point into the catalog's heads, character bodies and
// weapons (in catalog order); an index out of range picks an entry at random on every call.
// The catalog passes its lists in, so the preset needs nothing else.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reflect/fields.h"

namespace arena {

class WeaponData;

/// How well a bot plays. Normal is the plain bot: it wanders and fires at whoever comes close.
enum class BotSkill : int32_t {
    Normal = 0,
    Easy = 1,  ///< slow to react and to turn, and aims wide
    Hard = 2,  ///< hunts, strafes, takes cover, picks its weapon, heals and plans its way
};

/// "easy", "normal" or "hard"; none for anything else.
std::optional<BotSkill> ParseBotSkill(std::string_view text);
const char* BotSkillName(BotSkill skill);

struct BotData {
    ARENA_RECORD(BotData, void)
public:
    std::string name;                        ///< bot display name
    int32_t headDataIndex = 0;               ///< into the head ids; out of range is random
    int32_t characterDataIndex = 0;          ///< into the character ids; out of range is random
    std::vector<int32_t> weaponDataIndexes;  ///< into the weapons; each out-of-range entry is random
    std::string skill;                       ///< "easy", "normal" or "hard"; "" is normal

    /// The preset's skill; normal (with a warning) for an unknown name.
    BotSkill Skill() const;

    /// The head id at headDataIndex, else a random one; "" when there are no heads.
    std::string GetSelectHead(const std::vector<std::string>& headIds) const;
    /// The character id at characterDataIndex, else a random one; "" when there are none.
    std::string GetSelectCharacter(const std::vector<std::string>& characterIds) const;
    /// The weapon at `index`, else a random one; null when there are no weapons.
    static const WeaponData* GetSelectWeapon(int32_t index, const std::vector<const WeaponData*>& weapons);
    /// The chosen weapon ids, one per equip position (a later weapon for a position replaces the
    /// earlier one in its place), joined with "|"; "" when weaponDataIndexes is empty.
    std::string GetSelectWeapons(const std::vector<const WeaponData*>& weapons) const;

    static void Describe(Fields<BotData>& f);
};

}  // namespace arena
