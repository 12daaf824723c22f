/*
 * Reduces per-match samples to an estimate with a 95 % interval, and tests paired runs against
 * noise. The functions keep no state, and an empty sample gives a zeroed result. Paired reduces
 * its two runs to one list of differences and hands that to Mean, so its noise test rests on
 * Mean's interval.
 */
#include "apps/arena-balance/lab_stats.h"

#include <algorithm>
#include <cmath>

namespace arena::lab {
namespace {

constexpr double kZ95 = 1.96;
// Many figures are compared at once; a stricter bar keeps chance from flagging one of them.
constexpr double kNoiseT = 2.58;

double Sum(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s;
}

}  // namespace

Estimate Mean(const std::vector<double>& values) {
    Estimate e;
    e.n = values.size();
    if (values.empty()) return e;
    e.value = Sum(values) / static_cast<double>(e.n);
    double squares = 0;
    for (double x : values) squares += (x - e.value) * (x - e.value);
    // Divides by n - 1 for the sample variance; a single value has no spread, so its interval
    // collapses onto it.
    const double se =
        e.n > 1 ? std::sqrt(squares / static_cast<double>(e.n - 1) / static_cast<double>(e.n)) : 0;
    e.low = e.value - kZ95 * se;
    e.high = e.value + kZ95 * se;
    return e;
}

Estimate Share(const std::vector<double>& parts, const std::vector<double>& wholes) {
    Estimate e;
    e.n = std::min(parts.size(), wholes.size());
    const double whole = Sum(wholes);
    if (e.n == 0 || whole <= 0) return e;
    // Pooled, so long matches weigh more: parts 1 and 3 of wholes 2 and 4 give 4/6, not the 0.625
    // average of 1/2 and 3/4.
    e.value = Sum(parts) / whole;
    double squares = 0;
    for (size_t i = 0; i < e.n; ++i) squares += std::pow(parts[i] - e.value * wholes[i], 2);
    const double meanWhole = whole / static_cast<double>(e.n);
    const double se = e.n > 1 ? std::sqrt(squares / static_cast<double>(e.n * (e.n - 1))) / meanWhole : 0;
    e.low = std::max(0.0, e.value - kZ95 * se);
    e.high = std::min(1.0, e.value + kZ95 * se);
    return e;
}

Estimate Proportion(size_t hits, size_t n) {
    Estimate e;
    e.n = n;
    if (n == 0) return e;
    const double p = static_cast<double>(hits) / static_cast<double>(n);
    const double z2 = kZ95 * kZ95;
    const double nn = static_cast<double>(n);
    // Stays useful at the extremes: 0 hits of 10 gives 0 to about 0.28, not a zero-width interval.
    const double centre = (p + z2 / (2 * nn)) / (1 + z2 / nn);
    const double half = kZ95 * std::sqrt(p * (1 - p) / nn + z2 / (4 * nn * nn)) / (1 + z2 / nn);
    e.value = p;
    e.low = std::max(0.0, centre - half);
    e.high = std::min(1.0, centre + half);
    return e;
}

Difference Paired(const std::vector<double>& base, const std::vector<double>& change) {
    Difference d;
    const size_t n = std::min(base.size(), change.size());
    if (n == 0) return d;
    std::vector<double> diffs(n);
    // Pairs by index, so both lists must hold the same matches in the same order.
    for (size_t i = 0; i < n; ++i) diffs[i] = change[i] - base[i];
    const Estimate e = Mean(diffs);
    d.mean = e.value;
    d.low = e.low;
    d.high = e.high;
    // Recovers the standard error from Mean's interval, which must therefore stay symmetric,
    // unclamped and built with kZ95.
    const double se = (e.high - e.value) / kZ95;
    if (se > 0) {
        d.t = d.mean / se;
        d.beyondNoise = std::abs(d.t) >= kNoiseT;
    } else {
        // Every pair differs by the same amount: no noise to speak of.
        d.beyondNoise = n > 1 && d.mean != 0;
    }
    return d;
}

}  // namespace arena::lab
