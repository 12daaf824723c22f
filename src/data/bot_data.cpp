/*
 * Turns a bot's authored indexes into concrete head, character and weapon choices, and its skill
 * text into a BotSkill. The selections go through Pick, so an index outside the list means a
 * random entry and an empty list gives an empty id or null.
 */
#include "src/data/bot_data.h"

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/base/random.h"
#include "engine/scene/ref_fields.h"
#include "src/data/ordered_map.h"
#include "src/data/weapon_data.h"

namespace arena {

void BotData::Describe(Fields<BotData>& f) {
    f("name", &BotData::name);
    f("headDataIndex", &BotData::headDataIndex);
    f("characterDataIndex", &BotData::characterDataIndex);
    f("weaponDataIndexes", &BotData::weaponDataIndexes);
    f("skill", &BotData::skill);
}

std::optional<BotSkill> ParseBotSkill(std::string_view text) {
    if (text == "easy") return BotSkill::Easy;
    if (text == "normal") return BotSkill::Normal;
    if (text == "hard") return BotSkill::Hard;
    return std::nullopt;
}

// Normal shares the final return with values outside the enum, so the result is never null.
const char* BotSkillName(BotSkill skill) {
    switch (skill) {
        case BotSkill::Easy:
            return "easy";
        case BotSkill::Hard:
            return "hard";
        case BotSkill::Normal:
            break;
    }
    return "normal";
}

// Matching is exact and lower case: "Hard" logs the warning and plays as normal, while an empty
// text means normal without one.
BotSkill BotData::Skill() const {
    if (skill.empty()) return BotSkill::Normal;
    if (const auto parsed = ParseBotSkill(skill)) return *parsed;
    Log::Warning("[BotData] bot {} has an unknown skill {}; it plays as normal", text::ForLog(name),
                 text::ForLog(skill));
    return BotSkill::Normal;
}

ARENA_REGISTER(BotData)

namespace {
/// `index` when it is within [0, count), else a random index; -1 when count is 0.
int Pick(int32_t index, size_t count) {
    if (count == 0) return -1;
    if (index >= 0 && static_cast<size_t>(index) < count) return index;
    return Random::Range(0, static_cast<int>(count));
}

std::string PickId(int32_t index, const std::vector<std::string>& ids) {
    const int i = Pick(index, ids.size());
    return i < 0 ? std::string() : ids[static_cast<size_t>(i)];
}
}  // namespace

std::string BotData::GetSelectHead(const std::vector<std::string>& headIds) const {
    return PickId(headDataIndex, headIds);
}

std::string BotData::GetSelectCharacter(const std::vector<std::string>& characterIds) const {
    return PickId(characterDataIndex, characterIds);
}

const WeaponData* BotData::GetSelectWeapon(int32_t index, const std::vector<const WeaponData*>& weapons) {
    const int i = Pick(index, weapons.size());
    return i < 0 ? nullptr : weapons[static_cast<size_t>(i)];
}

std::string BotData::GetSelectWeapons(const std::vector<const WeaponData*>& weapons) const {
    // Keyed by equip position, so a later weapon replaces an earlier one in the same place.
    // Weapons A, B and C at positions 0, 1 and 0 leave the ids of C and B, joined by '|'. Random
    // picks can collide in this way too, making the list shorter than weaponDataIndexes.
    OrderedMap<int32_t, std::string> byPosition;
    for (int32_t index : weaponDataIndexes)
        if (const WeaponData* weapon = GetSelectWeapon(index, weapons))
            byPosition.Set(weapon->equipPosition, weapon->GetId());
    std::string out;
    for (const auto& [position, id] : byPosition) {
        if (!out.empty()) out += '|';
        out += id;
    }
    return out;
}

}  // namespace arena
