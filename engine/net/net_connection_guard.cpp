/*
 * Limits the log lines one connection may cause in windows of a second, and keeps a fault level
 * that falls only when the next fault is added.
 */
#include "engine/net/net_connection_guard.h"

#include <algorithm>

namespace arena {

bool NetConnectionGuard::AllowLogLine(const NetConnectionLimits& limits, double now) {
    if (windowStart < 0 || now - windowStart >= 1.0) {
        windowStart = now;
        linesInWindow = 0;
    }
    if (linesInWindow < limits.logLinesPerSecond) {
        ++linesInWindow;
        return true;
    }
    ++suppressed;
    return false;
}

int NetConnectionGuard::TakeSuppressed(double now, bool force) {
    if (suppressed == 0 || (!force && now - windowStart < 1.0)) return 0;
    const int count = suppressed;
    suppressed = 0;
    return count;
}

bool NetConnectionGuard::AddFault(const NetConnectionLimits& limits, double now) {
    const auto elapsed = static_cast<float>(std::max(0.0, now - faultTime));
    // With the defaults, one fault a second stays at level 1, two a second gain 0.5 each and reach
    // 20 on the 39th.
    faultLevel = std::max(0.0f, faultLevel - elapsed * limits.faultsForgivenPerSecond) + 1;
    faultTime = now;
    return faultLevel >= limits.faultBudget;
}

}  // namespace arena
