#pragma once
// The arena-headless command line: where to join, with which profile, and how to play.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace arena::headless {

enum class Behaviour { Idle, Wander, Fight };

struct HeadlessOptions {
    // Where to join: exactly one of the two.
    std::string host;             ///< --connect HOST:PORT; a loopback address (127.x.x.x or localhost)
    int port = 0;                 ///< 1..65535 with --connect
    bool discover = false;        ///< --discover: the first room heard on the LAN broadcast address
    int discoveryPort = 0;        ///< --discovery-port; 0 = the boot scene's authored port
    double discoverTimeout = 10;  ///< seconds to wait for a room before failing

    // The profile: a stored one (--profile DIR) or one made from the flags, not both.
    std::string profileDir;
    std::optional<std::string> name;
    std::optional<std::string> body;   ///< character body item id
    std::optional<std::string> head;   ///< head item id
    std::vector<std::string> weapons;  ///< weapon item ids, one per slot (--weapons A|B|C)

    Behaviour behaviour = Behaviour::Fight;
    double duration = 0;       ///< seconds until the run ends by itself; 0 = until the match ends
    double trafficSeconds = 0;  ///< --traffic: seconds of received traffic to report; 0 = none
    uint32_t seed = 0;         ///< 0 = from the clock and the process id
    std::string vote;          ///< a vote to call once joined ("kick NAME"); "" = none
    double voteAt = 1;         ///< seconds after joining to call it
    std::string voteAnswer;    ///< "yes" or "no" to every vote called; "" = no answer
    std::string assetsFolder;  ///< "" = ARENA_ASSETS_DIR, beside or above the program, installed
    bool help = false;
};

/// Reads every argument (the program name first). False with `error` set for an unknown flag, a
/// missing or malformed value, or flags that cannot go together. Item ids are checked later,
/// against the loaded catalog.
bool ParseHeadlessOptions(const std::vector<std::string>& args, HeadlessOptions& options, std::string& error);

const char* BehaviourName(Behaviour behaviour);

/// The --help text.
std::string HeadlessUsage();

}  // namespace arena::headless
