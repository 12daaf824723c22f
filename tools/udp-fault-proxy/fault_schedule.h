#pragma once
// FaultSchedule: what happens to each datagram of one flow (one client, one direction), decided
// from a seed alone. Every datagram draws the same count of random numbers whatever the outcome,
// so the nth decision of a flow depends only on the seed and n, never on timing.

#include <cstdint>
#include <vector>

namespace arena::tools {

struct FaultSettings {
    double loss = 0;       ///< share of datagrams dropped, 0..1
    double delayMs = 0;    ///< base one-way delay added to every datagram, milliseconds
    double jitterMs = 0;   ///< the delay varies uniformly by up to this much either way, milliseconds
    double duplicate = 0;  ///< share of forwarded datagrams sent twice, 0..1
    double reorder = 0;    ///< share of forwarded datagrams held back so later ones overtake them, 0..1
    uint64_t seed = 1;
};

/// One datagram's fate: no copies when dropped, else one or two release times.
struct FaultDecision {
    bool dropped = false;
    bool duplicated = false;
    bool reordered = false;
    std::vector<double> releaseMs;  ///< when each copy leaves, on the caller's clock
};

class FaultSchedule {
public:
    /// `stream` tells flows of one seed apart (client number and direction).
    FaultSchedule(const FaultSettings& settings, uint64_t stream);

    /// The fate of the next datagram, arriving at `nowMs`. Datagrams that are not reordered leave
    /// in the order they came: jitter changes gaps, not order, as on a real path.
    FaultDecision Next(double nowMs);

    /// How long a reordered datagram is held back beyond its delay, milliseconds.
    double ReorderHoldMs() const;

private:
    double Uniform();  // [0, 1)

    FaultSettings settings;
    uint64_t state;
    double lastInOrderMs = 0;
};

}  // namespace arena::tools
