#include "apps/arena-server/frame_budget.h"

#include <algorithm>
#include <cstddef>

namespace arena::server {

bool FrameBudget::Add(double frameSeconds) {
    if (budgetSeconds <= 0) return false;
    window.push_back(frameSeconds);
    if (static_cast<int>(window.size()) < windowFrames) return false;
    // The 95th percentile, so that one long frame (a scene load, a burst of joins) is not a trend.
    const auto at = window.begin() + static_cast<std::ptrdiff_t>((window.size() - 1) * 95 / 100);
    std::nth_element(window.begin(), at, window.end());
    windowP95 = *at;
    window.clear();
    if (!busy) {
        busy = windowP95 > budgetSeconds;
        calmInARow = 0;
        return busy;
    }
    calmInARow = windowP95 <= calmShare * budgetSeconds ? calmInARow + 1 : 0;
    if (calmInARow < calmWindows) return false;
    busy = false;
    return true;
}

}  // namespace arena::server
