#include "engine/net/net_server_clock.h"

#include <algorithm>
#include <cmath>

namespace arena {
namespace {

// Each arrival moves the estimate this share of the way, so one late packet barely shifts it.
constexpr double Smoothing = 0.1;
// Farther off than this, the estimate jumps (first stamps of a new server, a stalled process).
constexpr double JumpSeconds = 0.5;

}  // namespace

uint32_t NetServerClock::Stamp(double serverSeconds) {
    return static_cast<uint32_t>(static_cast<uint64_t>(std::llround(std::max(serverSeconds, 0.0) * 1000)));
}

double NetServerClock::Unwrap(uint32_t stampMs) const {
    if (!started) return stampMs / 1000.0;
    // The signed difference carries the stamp across a wrap of the counter.
    return lastSeconds + static_cast<int32_t>(stampMs - lastStamp) / 1000.0;
}

void NetServerClock::Observe(uint32_t stampMs, double now) {
    const double seconds = Unwrap(stampMs);
    const double sample = seconds - now;
    if (!started || std::abs(sample - offset) > JumpSeconds) {
        offset = sample;
    } else {
        offset += (sample - offset) * Smoothing;
    }
    if (!started || seconds > lastSeconds) {
        lastStamp = stampMs;
        lastSeconds = seconds;
    }
    started = true;
}

}  // namespace arena
