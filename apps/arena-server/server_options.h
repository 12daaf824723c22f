#pragma once
// The arena-server command line: the game's dedicated-server flags (read by the start-up itself)
// and the program's own options.

#include <map>
#include <string>
#include <vector>

namespace arena::server {

struct ServerOptions {
    std::string assetsFolder;  ///< "" = ARENA_ASSETS_DIR, the repository's assets, ./assets
    std::string bootScene = "Boot";
    bool printScores = false;
    double duration = 0;  ///< seconds until the server stops by itself; 0 = until stopped
    std::map<std::string, std::string> ruleConfigs;  ///< handed to the rule's ReadConfigs
    std::string dataDir;  ///< "" = the store's default folder (ARENA_DATA_DIR, ...)
    double readyTimeout = -1;  ///< seconds a client may take to say ready; 0 = no limit; < 0 = the manager's
    bool help = false;
};

/// Checks every argument (the program name first) and fills `options`. False with `error` set
/// for an unknown flag or a missing or malformed value of the program's own options. The game's
/// flags are only checked for presence: their values fall back to defaults as the start-up reads them.
bool ParseServerOptions(const std::vector<std::string>& args, ServerOptions& options, std::string& error);

/// The --help text.
std::string ServerUsage();

}  // namespace arena::server
