#pragma once
// One bot-only match played in this process, on the manual clock as fast as the CPU allows, and
// what it came to. A process plays one match: the engine keeps one world per process.

#include <string>
#include <vector>

#include "apps/arena-balance/lab_override.h"
#include "apps/arena-balance/lab_record.h"

namespace arena::lab {

struct MatchSetup {
    std::string assetsFolder;         ///< "" = the programs' usual search
    std::vector<Override> overrides;  ///< applied when the job asks for them
    float zoneTimeScale = 1;          ///< battle royale: the zone's and the flight's seconds
};

/// Plays `job` to its end (or a limit of twice its time, plus a minute for a battle royale's
/// gathering) and returns the record; `record.error` says why a match could not be played.
MatchRecord PlayMatch(const MatchJob& job, const MatchSetup& setup);

}  // namespace arena::lab
