#include "apps/arena-server/server_options.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/base/parse.h"
#include "src/match/game_args.h"

namespace arena::server {
namespace {

constexpr std::array<std::string_view, 5> kGameValueFlags = {
    GameArgs::ARG_SERVER_PORT, GameArgs::ARG_SERVER_MAX_CONNECTIONS, GameArgs::ARG_SERVER_GAME_ONLINE_SCENE,
    GameArgs::ARG_SERVER_GAME_RULE, GameArgs::ARG_SERVER_BOT_COUNT};
constexpr std::array<std::string_view, 6> kOwnValueFlags = {"--assets", "--boot-scene", "--rule-config",
                                                            "--duration", "--data-dir", "--ready-timeout"};

bool Contains(auto& list, std::string_view a) {
    return std::find(list.begin(), list.end(), a) != list.end();
}

bool IsFlag(std::string_view a) {
    return a == GameArgs::ARG_SERVER_START || a == "--print-scores" || a == "--help" || a == "-h" ||
           Contains(kGameValueFlags, a) || Contains(kOwnValueFlags, a);
}

}  // namespace

std::string ServerUsage() {
    return "usage: arena-server [flags]\n"
           "Runs a dedicated match server (headless, 30 frames per second) until SIGINT or SIGTERM.\n"
           "\n"
           "match flags (as the game reads them; a value that is not a number keeps the default):\n"
           "  -gameServerStart          run as dedicated server (always the case here)\n"
           "  -gameServerPort N         UDP port; 0 takes a free one (printed in event=server_started)\n"
           "  -gameMaxConnections N     connection limit\n"
           "  -gameOnlineScene NAME     scene of the match (default: the boot scene's manager setting)\n"
           "  -gameRule NAME            rule asset name (default: the first rule of the maps);\n"
           "                            an unknown name runs the match without a rule\n"
           "  -gameBotCount N           bots the rule adds (default 0)\n"
           "\n"
           "program flags:\n"
           "  --assets DIR              assets folder (default: ARENA_ASSETS_DIR, the repository's, "
           "./assets)\n"
           "  --boot-scene NAME         scene with the process-wide objects (default Boot)\n"
           "  --rule-config KEY=VALUE   rule setting before the match (MatchTime, MatchKill, MatchScore;\n"
           "                            BotCount is -gameBotCount's); repeatable\n"
           "  --print-scores            print event=scores once a second\n"
           "  --duration SECONDS        stop by itself after that long (default: run until stopped)\n"
           "  --data-dir DIR            folder of the key-value store (default: ARENA_DATA_DIR, ...)\n"
           "  --ready-timeout SECONDS   drop a client that has not said ready after that long (default 10;\n"
           "                            0 = never); it is told why (disconnect reason 7)\n"
           "  --help                    this text\n"
           "\n"
           "stdout carries one line per event: event=<name> key=value ...\n"
           "Servers bind ARENA_BIND_ADDRESS when it is set.\n";
}

bool ParseServerOptions(const std::vector<std::string>& args, ServerOptions& options, std::string& error) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--help" || a == "-h") {
            options.help = true;
        } else if (a == GameArgs::ARG_SERVER_START) {
        } else if (Contains(kGameValueFlags, a)) {
            // The start-up reads the value itself; a flag in its place is not taken as one.
            if (hasValue && !IsFlag(args[i + 1])) ++i;
        } else if (a == "--print-scores") {
            options.printScores = true;
        } else if (Contains(kOwnValueFlags, a)) {
            if (!hasValue) {
                error = a + " needs a value";
                return false;
            }
            const std::string& value = args[++i];
            if (a == "--assets") {
                options.assetsFolder = value;
            } else if (a == "--boot-scene") {
                options.bootScene = value;
            } else if (a == "--data-dir") {
                options.dataDir = value;
            } else if (a == "--ready-timeout") {
                float seconds = 0;
                if (!text::TryParseFloat(value, seconds) || !(seconds >= 0) || seconds > 3600) {
                    error = "--ready-timeout needs 0-3600 seconds, got '" + value + "'";
                    return false;
                }
                options.readyTimeout = seconds;
            } else if (a == "--duration") {
                float seconds = 0;
                if (!text::TryParseFloat(value, seconds) || !(seconds >= 0)) {
                    error = "--duration needs a number of seconds, got '" + value + "'";
                    return false;
                }
                options.duration = seconds;
            } else {
                const size_t eq = value.find('=');
                if (eq == std::string::npos || eq == 0) {
                    error = "--rule-config needs KEY=VALUE, got '" + value + "'";
                    return false;
                }
                options.ruleConfigs[value.substr(0, eq)] = value.substr(eq + 1);
            }
        } else {
            error = "unknown flag '" + a + "'";
            return false;
        }
    }
    return true;
}

}  // namespace arena::server
