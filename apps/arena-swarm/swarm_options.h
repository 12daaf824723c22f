#pragma once
// The arena-swarm command line: how many clients, which server, for how long, how much churn.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace arena::swarm {

/// Most clients one swarm runs. Each holds its own UDP socket, so this stays well inside the
/// default limit of 1024 open files.
inline constexpr int kMaxClients = 512;
/// Longest run, in seconds (a day, as arena-headless allows).
inline constexpr double kMaxDuration = 86400;
/// Most leaves a second over the whole swarm.
inline constexpr double kMaxChurn = 100;

struct SwarmOptions {
    int clients = 0;           ///< 1..kMaxClients
    std::string host;          ///< a loopback address (127.x.x.x or localhost)
    int port = 0;              ///< 1..65535
    double duration = 0;       ///< seconds of the run, > 0
    double churn = 0;          ///< leaves per second over the swarm; each leaver rejoins 1-3 s later
    uint32_t seed = 1;         ///< seed of every random choice (names, moves, the churn schedule)
    std::string assetsFolder;  ///< "" = ARENA_ASSETS_DIR, beside or above the program, installed
    bool help = false;
};

/// A numeric flag outside what the swarm serves (reported as the server reports its own).
struct OutOfRange {
    std::string flag;
    std::string value;  ///< as given
    double min = 0;
    double max = 0;
};

/// Reads every argument (the program name first). False with `error` set for an unknown flag,
/// a missing or malformed value, a non-loopback server, or a missing required flag; false with
/// `range` set for a number outside its bounds.
bool ParseSwarmOptions(const std::vector<std::string>& args, SwarmOptions& options, std::string& error,
                       std::optional<OutOfRange>& range);

/// The --help text.
std::string SwarmUsage();

}  // namespace arena::swarm
