#pragma once
// The arena-balance command line.

#include <cstdint>
#include <string>
#include <vector>

#include "apps/arena-balance/lab_override.h"

namespace arena::lab {

struct LabOptions {
    int matches = 20;  ///< per rule, map and bot mix (and per variant with --compare)
    std::vector<std::string> rules{"Deathmatch"};
    std::vector<std::string> maps;       ///< scene names; empty = each rule's own map
    std::vector<std::string> mixes{""};  ///< bot skills joined by '+'; "" = each preset's own
    int bots = 16;
    int matchTime = 120;  ///< seconds of game time
    uint32_t seed = 1;    ///< match i of each configuration plays seed + i
    int jobs = 4;         ///< matches played at once, one process each
    std::vector<Override> overrides;
    bool compare = false;  ///< a baseline without the overrides beside the change, on the same seeds
    std::string out = "balance-report";
    std::string assetsFolder;
    double zoneTimeScale = 1;
    bool plots = true;
    bool help = false;
};

/// False with `error` set for a bad flag, value, override or mix.
bool ParseLabOptions(const std::vector<std::string>& args, LabOptions& options, std::string& error);
std::string LabUsage();

}  // namespace arena::lab
