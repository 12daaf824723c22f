#pragma once
// Plays a list of matches, `jobs` at a time, each in a process of its own forked from this one
// (the engine keeps one world per process), with a progress bar and an estimate of the time left
// on stderr.

#include <functional>
#include <vector>

#include "apps/arena-balance/lab_record.h"

namespace arena::lab {

/// Plays one job in the forked process; its record is sent back over a pipe.
using MatchPlayer = std::function<MatchRecord(const MatchJob&)>;

/// The records in the jobs' order. A process that ends without a record gives one with its error.
std::vector<MatchRecord> PlayAll(const std::vector<MatchJob>& jobs, int parallel, const MatchPlayer& play);

}  // namespace arena::lab
