#pragma once
// What the server counts per client connection so that one client cannot flood the log or go on
// breaking the protocol: a log-line budget per second, and a fault level that each message the
// connection may not send raises and time lowers.

#include <cstdint>

namespace arena {

/// Limits shared by every connection of a server.
struct NetConnectionLimits {
    int logLinesPerSecond = 5;            ///< lines a connection may cause per second; the rest are counted
    float faultBudget = 20;               ///< fault level at which the connection is dropped
    float faultsForgivenPerSecond = 1;    ///< the level falls by this much a second
};

/// One connection's counters (kept in its NetServerConnectionState). Times are seconds of
/// unscaled time.
class NetConnectionGuard {
public:
    /// True when a line caused by the connection may be written now; otherwise it is counted.
    bool AllowLogLine(const NetConnectionLimits& limits, double now);
    /// Lines held back since the last report once the second they fell in is over (or at once
    /// with `force`), resetting the count; 0 when there is nothing to report yet.
    int TakeSuppressed(double now, bool force = false);
    /// Raises the fault level by one; true once it reaches the budget.
    bool AddFault(const NetConnectionLimits& limits, double now);
    float FaultLevel() const { return faultLevel; }

    double waitingForReadySince = 0;  ///< when the server last told it the scene (or it connected)
    bool warnedPlayerLimit = false;   ///< a refused extra player was logged already

private:
    double windowStart = -1;
    int linesInWindow = 0;
    int suppressed = 0;
    float faultLevel = 0;
    double faultTime = 0;
};

}  // namespace arena
