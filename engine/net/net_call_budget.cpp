/*
 * Limits call rate with a bucket that refills over time and loses one unit per accepted call.
 */
#include "engine/net/net_call_budget.h"

#include <algorithm>

namespace arena {

bool NetCallBudget::Take(float burst, float perSecond, double now) {
    burst = std::max(burst, 1.0f);
    const auto elapsed = static_cast<float>(std::max(0.0, now - at));
    // A negative count starts full. With burst 5, rate 2 and 1 left, 1.5 seconds bring it to 4.
    calls = calls < 0 ? burst : std::min(burst, calls + elapsed * std::max(perSecond, 0.0f));
    at = now;
    if (calls < 1) return false;
    calls -= 1;
    return true;
}

}  // namespace arena
