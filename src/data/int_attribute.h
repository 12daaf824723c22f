#pragma once
// IntAttribute: an integer that grows with level, from minValue at level 1 to maxValue at the
// maximum level along f^growth (growth 1 is linear).

#include <cstdint>

#include "engine/reflect/fields.h"

namespace arena {

struct IntAttribute {
    ARENA_RECORD(IntAttribute, void)
public:
    int32_t minValue = 0;  ///< value at level 1
    int32_t maxValue = 0;  ///< value at the maximum level
    float growth = 1;      ///< curve exponent

    /// minValue + ceil(f^growth * (maxValue - minValue)), f = (level - 1) / (maxLevel - 1) with
    /// the level clamped to [1, maxLevel] (maxLevel at least 1; f is 0 when it is 1). Growth 0
    /// gives maxValue at every level. Saturates at the int32 range.
    int32_t Calculate(int32_t currentLevel, int32_t maxLevel) const;

    static void Describe(Fields<IntAttribute>& f);
};

}  // namespace arena
