#pragma once
// The lab's statistics: means and shares over matches with their 95 % intervals, and paired
// differences between a baseline and a change played on the same seeds.

#include <cstddef>
#include <vector>

namespace arena::lab {

struct Estimate {
    double value = 0;
    double low = 0;  ///< 95 % interval
    double high = 0;
    size_t n = 0;
};

/// The mean of `values` with a normal 95 % interval.
Estimate Mean(const std::vector<double>& values);
/// Share of `parts` in `wholes` over all matches (sum of parts / sum of wholes), with the interval
/// of a ratio over matches: kills in one match are not independent of each other.
Estimate Share(const std::vector<double>& parts, const std::vector<double>& wholes);
/// Wilson 95 % interval of `hits` out of `n`.
Estimate Proportion(size_t hits, size_t n);

struct Difference {
    double mean = 0;  ///< change minus baseline, per match
    double low = 0;   ///< 95 % interval
    double high = 0;
    double t = 0;              ///< mean over its standard error
    bool beyondNoise = false;  ///< |t| ≥ 2.58 (99 %), or a difference where every pair agrees
};

/// The paired difference `change[i] - base[i]`.
Difference Paired(const std::vector<double>& base, const std::vector<double>& change);

}  // namespace arena::lab
