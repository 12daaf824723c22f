#pragma once
// CharacterStats: the additive block of eleven stats carried by items, attributes and a character's
// bought stats. Copied by value; every field defaults to 0.
//
// Wire form (inside the character's replicated state), in this order: addMaxHp, addMaxArmor,
// addMoveSpeed as packed u32 of their 32-bit pattern (a negative value takes five bytes), then the
// eight rates as little-endian f32. No length or mask: both ends know the layout.

#include <cstdint>

#include "engine/reflect/fields.h"

namespace arena {

class NetWriter;
class NetReader;

struct CharacterStats {
    ARENA_RECORD(CharacterStats, void)
public:
    int32_t addMaxHp = 0;            ///< added maximum hit points
    int32_t addMaxArmor = 0;         ///< added maximum armour
    int32_t addMoveSpeed = 0;        ///< added movement speed
    float addWeaponDamageRate = 0;   ///< added weapon damage rate
    float addReduceDamageRate = 0;   ///< added damage reduction rate
    float addArmorReduceDamage = 0;  ///< added armour damage absorption
    float addExpRate = 0;            ///< added experience gain rate
    float addScoreRate = 0;          ///< added score gain rate
    float addHpRecoveryRate = 0;     ///< added hit-point regeneration rate
    float addArmorRecoveryRate = 0;  ///< added armour regeneration rate
    float addDamageRateLeechHp = 0;  ///< added share of dealt damage returned as hit points

    /// Field-wise sum; the integers wrap in 32 bits.
    friend CharacterStats operator+(const CharacterStats& a, const CharacterStats& b);
    /// Field-wise difference; the integers wrap in 32 bits.
    friend CharacterStats operator-(const CharacterStats& a, const CharacterStats& b);
    friend bool operator==(const CharacterStats&, const CharacterStats&) = default;

    static void Describe(Fields<CharacterStats>& f);
};

/// Appends the wire form of the block.
void WriteCharacterStats(NetWriter& writer, const CharacterStats& stats);
/// Reads a block; false (with the reader failed and `out` untouched) on truncated or bad input.
[[nodiscard]] bool ReadCharacterStats(NetReader& reader, CharacterStats& out);

}  // namespace arena
