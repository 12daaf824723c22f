/*
 * Maps a level to a value along a power curve: minimum 100, maximum 200 and growth 2 at level 3 of
 * 5 give f = 0.5, 0.25 * 100 = 25 and a result of 125.
 */
#include "src/data/int_attribute.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/math_util.h"
#include "engine/scene/ref_fields.h"

namespace arena {

void IntAttribute::Describe(Fields<IntAttribute>& f) {
    f("minValue", &IntAttribute::minValue);
    f("maxValue", &IntAttribute::maxValue);
    f("growth", &IntAttribute::growth);
}

ARENA_REGISTER(IntAttribute)

int32_t IntAttribute::Calculate(int32_t currentLevel, int32_t maxLevel) const {
    const int32_t last = std::max(maxLevel, 1);
    const int32_t level = std::clamp(currentLevel, 1, last);
    // A single level would divide 0 by 0, so f is fixed at 0.
    const float f = last == 1 ? 0.0f : static_cast<float>(level - 1) / static_cast<float>(last - 1);
    // Widened first, because a span such as -2000000000 to 2000000000 does not fit in int32.
    const auto range = static_cast<float>(int64_t{maxValue} - minValue);
    const int64_t result = int64_t{minValue} + math::CeilToInt(std::pow(f, growth) * range);
    return static_cast<int32_t>(std::clamp<int64_t>(result, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace arena
