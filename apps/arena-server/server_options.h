#pragma once
// The arena-server command line: the game's dedicated-server flags (read by the start-up itself)
// and the program's own options.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace arena::server {

struct ServerOptions {
    std::string assetsFolder;  ///< "" = ARENA_ASSETS_DIR, beside or above the program, installed, ./assets
    std::string bootScene = "Boot";
    bool printScores = false;
    double duration = 0;  ///< seconds until the server stops by itself; 0 = until stopped
    std::map<std::string, std::string> ruleConfigs;  ///< handed to the rule's ReadConfigs
    std::string dataDir;  ///< "" = the store's default folder (ARENA_DATA_DIR, ...)
    double readyTimeout = -1;  ///< seconds a client may take to say ready; 0 = no limit; < 0 = the manager's
    int announcePort = 0;  ///< UDP port the room is broadcast on; 0 = not announced
    double matchPause = 15;  ///< seconds from a match's end to the start of the next
    int matches = 0;         ///< matches to run, then stop with exit code 0; 0 = no limit
    bool fast = false;       ///< bot-only, frames on game time without sleeping; one match unless --matches
    bool stats = false;      ///< print event=stats once a second (frame time, traffic, connections)
    /// Milliseconds of work a frame may take before new clients are refused as busy; 0 = never.
    double frameBudgetMs = 12;
    /// Rules the matches cycle through in this order, the first match being -gameRule's; empty =
    /// every match plays the same rule.
    std::vector<std::string> rules;
    double matchLimit = 0;  ///< seconds after which a match its rule has not ended is ended; 0 = none
    int metricsPort = -1;    ///< TCP port of /healthz and /metrics; 0 = a free one; < 0 = not served
    bool agones = false;     ///< report the life cycle to the fleet's local SDK endpoint
    double agonesHealth = 5;  ///< seconds between health pings to it
    /// Multiplies a battle royale's zone and flight seconds (not the gathering's); 1 = as authored.
    double zoneTimeScale = 1;
    std::string botSkill;  ///< "easy", "normal" or "hard" for every bot; "" = each preset's own
    bool help = false;
    /// Arguments that are neither a known flag nor a known flag's value, in order. The server
    /// warns about each and runs on: a typo must not keep a match from starting.
    std::vector<std::string> unknownArgs;
};

/// Most bots a rule may add. One score table message (id, u16 count, rows of at most 90 bytes:
/// a 5-byte id, a 64-byte name with its 1-byte length, four 5-byte counters) fits the
/// transport's 1 MiB packet with 11,650 rows; 10,000 leaves room for 1,650 players beside them.
inline constexpr int kMaxBotCount = 10000;

/// The accepted range of a numeric match flag.
struct FlagBounds {
    std::string_view flag;
    int64_t min = 0;
    int64_t max = 0;
};
std::vector<FlagBounds> GameFlagBounds();

/// Checks every argument (the program name first) and fills `options`. False with `error` set
/// for a missing or malformed value of the program's own options. The game's flags are only
/// checked for presence here: their values fall back to defaults as the start-up reads them.
bool ParseServerOptions(const std::vector<std::string>& args, ServerOptions& options, std::string& error);

/// A numeric match flag holding a number the server cannot serve.
struct OutOfRange {
    FlagBounds bounds;
    std::string value;  ///< as given
    std::string Message() const;
};

/// The first numeric match flag whose value is a number outside its bounds (the value the
/// start-up would read: the one after the flag's first occurrence); none when all can be served.
/// A value that is not a number is left alone; the start-up falls back to the default for it.
std::optional<OutOfRange> FindOutOfRange(const std::vector<std::string>& args);

/// The --help text.
std::string ServerUsage();

}  // namespace arena::server
