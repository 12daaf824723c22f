#include "tools/udp-fault-proxy/fault_schedule.h"

#include <algorithm>

namespace arena::tools {
namespace {

// splitmix64: fixed output for a fixed seed on every platform and library, unlike the standard
// distributions.
uint64_t Mix(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

FaultSchedule::FaultSchedule(const FaultSettings& s, uint64_t stream) : settings(s) {
    state = s.seed;
    state ^= Mix(state) + stream * 0xd1b54a32d192ed03ULL;
}

double FaultSchedule::Uniform() {
    return static_cast<double>(Mix(state) >> 11) * 0x1.0p-53;
}

double FaultSchedule::ReorderHoldMs() const {
    // Long enough that the next datagrams of a busy flow pass it, short enough not to look lost.
    return std::max(20.0, 2 * settings.jitterMs);
}

FaultDecision FaultSchedule::Next(double nowMs) {
    const double lossDraw = Uniform();
    const double duplicateDraw = Uniform();
    const double reorderDraw = Uniform();
    const double jitterDraw = Uniform();
    const double copyJitterDraw = Uniform();

    FaultDecision d;
    if (lossDraw < settings.loss) {
        d.dropped = true;
        return d;
    }
    d.duplicated = duplicateDraw < settings.duplicate;
    d.reordered = reorderDraw < settings.reorder;
    auto delay = [&](double draw) {
        return std::max(0.0, settings.delayMs + (2 * draw - 1) * settings.jitterMs);
    };
    double release = nowMs + delay(jitterDraw);
    if (d.reordered) {
        release += ReorderHoldMs();
    } else {
        release = std::max(release, lastInOrderMs);
        lastInOrderMs = release;
    }
    d.releaseMs.push_back(release);
    if (d.duplicated) {
        // The copy takes its own path through the jitter, but never before the original.
        d.releaseMs.push_back(std::max(release, nowMs + delay(copyJitterDraw)));
    }
    return d;
}

}  // namespace arena::tools
