#include "apps/arena-server/server_options.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "engine/base/parse.h"
#include "engine/net/net_manager.h"
#include "src/match/game_args.h"

namespace arena::server {
namespace {

/// One flag of the command line. `value` names its value in the help ("" for a switch); `read`
/// takes the value (or "" for a switch) and reports a bad one.
struct Flag {
    std::string_view name;
    std::string_view value;
    std::string_view help;  ///< lines after the first are indented under it
    bool (*read)(ServerOptions& options, const std::string& value, std::string& error) = nullptr;
};

// The start-up reads these itself; here they are only recognised.
const std::array kGameFlags = {
    Flag{GameArgs::ARG_SERVER_START, "", "run as dedicated server (always the case here)"},
    Flag{GameArgs::ARG_SERVER_PORT, "N", "UDP port 0..65535; 0 takes a free one (printed in event=server_started)"},
    Flag{GameArgs::ARG_SERVER_MAX_CONNECTIONS, "N", "connection limit, 1..{max_connections}"},
    Flag{GameArgs::ARG_SERVER_GAME_ONLINE_SCENE, "NAME", "scene of the match (default: the boot scene's manager setting)"},
    Flag{GameArgs::ARG_SERVER_GAME_RULE, "NAME",
         "rule asset name (default: the first rule of the maps);\nan unknown name runs the match without a rule"},
    Flag{GameArgs::ARG_SERVER_BOT_COUNT, "N", "bots the rule adds, 0..{max_bots} (default 0)"},
};

const std::array kOwnFlags = {
    Flag{"--assets", "DIR",
         "assets folder (default: ARENA_ASSETS_DIR, else assets/ beside the\nprogram, the installed one, "
         "assets/ in a folder above the program)",
         [](ServerOptions& o, const std::string& v, std::string&) {
             o.assetsFolder = v;
             return true;
         }},
    Flag{"--boot-scene", "NAME", "scene with the process-wide objects (default Boot)",
         [](ServerOptions& o, const std::string& v, std::string&) {
             o.bootScene = v;
             return true;
         }},
    Flag{"--rule-config", "KEY=VALUE",
         "rule setting before the match (MatchTime, MatchKill, MatchScore;\nBotCount is -gameBotCount's); "
         "repeatable",
         [](ServerOptions& o, const std::string& v, std::string& error) {
             const size_t eq = v.find('=');
             if (eq == std::string::npos || eq == 0) {
                 error = "--rule-config needs KEY=VALUE, got '" + v + "'";
                 return false;
             }
             o.ruleConfigs[v.substr(0, eq)] = v.substr(eq + 1);
             return true;
         }},
    Flag{"--print-scores", "", "print event=scores once a second",
         [](ServerOptions& o, const std::string&, std::string&) {
             o.printScores = true;
             return true;
         }},
    Flag{"--duration", "SECONDS", "stop by itself after that long (default: run until stopped)",
         [](ServerOptions& o, const std::string& v, std::string& error) {
             float seconds = 0;
             if (!text::TryParseFloat(v, seconds) || !(seconds >= 0)) {
                 error = "--duration needs a number of seconds, got '" + v + "'";
                 return false;
             }
             o.duration = seconds;
             return true;
         }},
    Flag{"--data-dir", "DIR", "folder of the key-value store (default: ARENA_DATA_DIR, ...)",
         [](ServerOptions& o, const std::string& v, std::string&) {
             o.dataDir = v;
             return true;
         }},
    Flag{"--ready-timeout", "SECONDS",
         "drop a client that has not said ready after that long (default 10;\n0 = never); it is told why "
         "(disconnect reason 7)",
         [](ServerOptions& o, const std::string& v, std::string& error) {
             float seconds = 0;
             if (!text::TryParseFloat(v, seconds) || !(seconds >= 0) || seconds > 3600) {
                 error = "--ready-timeout needs 0-3600 seconds, got '" + v + "'";
                 return false;
             }
             o.readyTimeout = seconds;
             return true;
         }},
    Flag{"--frame-budget", "MS",
         "refuse new clients (disconnect reason 8, server busy) while the frames'\nwork time is over MS "
         "(95th percentile of a second; default 12;\n0 = never); the players in keep playing",
         [](ServerOptions& o, const std::string& v, std::string& error) {
             float ms = 0;
             if (!text::TryParseFloat(v, ms) || !(ms >= 0) || ms > 1000) {
                 error = "--frame-budget needs 0-1000 milliseconds, got '" + v + "'";
                 return false;
             }
             o.frameBudgetMs = ms;
             return true;
         }},
    Flag{"--announce-port", "N",
         "announce the room by LAN broadcast on UDP port N, as a LAN host does\n(a dedicated server does not by "
         "default); players find it with --discover",
         [](ServerOptions& o, const std::string& v, std::string& error) {
             int32_t port = 0;
             if (!text::TryParseInt(v, port) || port < 1 || port > 65535) {
                 error = "--announce-port needs a port 1-65535, got '" + v + "'";
                 return false;
             }
             o.announcePort = port;
             return true;
         }},
    Flag{"--match-pause", "SECONDS",
         "pause between a match's end and the next match of the same rule\n(default 15)",
         [](ServerOptions& o, const std::string& v, std::string& error) {
             float seconds = 0;
             if (!text::TryParseFloat(v, seconds) || !(seconds >= 0) || seconds > 3600) {
                 error = "--match-pause needs 0-3600 seconds, got '" + v + "'";
                 return false;
             }
             o.matchPause = seconds;
             return true;
         }},
    Flag{"--matches", "N", "stop (exit code 0) after N matches (default: run until stopped)",
         [](ServerOptions& o, const std::string& v, std::string& error) {
             int32_t count = 0;
             if (!text::TryParseInt(v, count) || count < 1) {
                 error = "--matches needs a count of at least 1, got '" + v + "'";
                 return false;
             }
             o.matches = count;
             return true;
         }},
    Flag{"--exit-after-match", "", "stop (exit code 0) once the first match has ended; as --matches 1",
         [](ServerOptions& o, const std::string&, std::string&) {
             o.matches = 1;
             return true;
         }},
    Flag{"--fast", "",
         "bot-only run as fast as the CPU allows: frames of 1/30 s of game time\nwithout sleeping, "
         "clients turned away; stops at the end of the match\n(or of --matches N); --duration counts "
         "game time",
         [](ServerOptions& o, const std::string&, std::string&) {
             o.fast = true;
             return true;
         }},
    Flag{"--stats", "", "print event=stats once a second: frame time, traffic, connections",
         [](ServerOptions& o, const std::string&, std::string&) {
             o.stats = true;
             return true;
         }},
    Flag{"--rules", "NAME,NAME",
         "rules the matches cycle through in this order (the first match plays\n-gameRule's, so start the "
         "list with it); e.g. Deathmatch,Endless",
         [](ServerOptions& o, const std::string& v, std::string& error) {
             o.rules.clear();
             size_t start = 0;
             while (true) {
                 const size_t comma = v.find(',', start);
                 const std::string name =
                     v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                 if (name.empty()) {
                     error = "--rules needs NAME,NAME without empty names, got '" + v + "'";
                     return false;
                 }
                 o.rules.push_back(name);
                 if (comma == std::string::npos) return true;
                 start = comma + 1;
             }
         }},
    Flag{"--match-limit", "SECONDS",
         "end a match after that long if its rule has not ended it (rules\nwithout a clock, such as Endless); "
         "default: none",
         [](ServerOptions& o, const std::string& v, std::string& error) {
             float seconds = 0;
             if (!text::TryParseFloat(v, seconds) || !(seconds > 0) || seconds > 86400) {
                 error = "--match-limit needs 0-86400 seconds, got '" + v + "'";
                 return false;
             }
             o.matchLimit = seconds;
             return true;
         }},
    Flag{"--metrics-port", "N",
         "serve /healthz and /metrics (HTTP) on TCP port N, 0..65535, of the\nserver's bind address; 0 takes "
         "a free one (printed in event=metrics_listening)",
         [](ServerOptions& o, const std::string& v, std::string& error) {
             int32_t port = 0;
             if (!text::TryParseInt(v, port) || port < 0 || port > 65535) {
                 error = "--metrics-port needs a port 0-65535, got '" + v + "'";
                 return false;
             }
             o.metricsPort = port;
             return true;
         }},
    Flag{"--agones", "",
         "report ready, health and shutdown to the fleet's SDK endpoint on\n127.0.0.1:AGONES_SDK_HTTP_PORT "
         "(default 9358)",
         [](ServerOptions& o, const std::string&, std::string&) {
             o.agones = true;
             return true;
         }},
    Flag{"--agones-health", "SECONDS", "seconds between health pings with --agones, 0.05-60 (default 5)",
         [](ServerOptions& o, const std::string& v, std::string& error) {
             float seconds = 0;
             if (!text::TryParseFloat(v, seconds) || !(seconds >= 0.05f) || seconds > 60) {
                 error = "--agones-health needs 0.05-60 seconds, got '" + v + "'";
                 return false;
             }
             o.agonesHealth = seconds;
             return true;
         }},
    Flag{"--zone-time-scale", "SCALE",
         "battle royale: multiply the zone's and the flight's authored seconds\nby 0.01-1 for a short match "
         "(the gathering keeps its length); default 1",
         [](ServerOptions& o, const std::string& v, std::string& error) {
             float scale = 0;
             if (!text::TryParseFloat(v, scale) || !(scale >= 0.01f) || scale > 1) {
                 error = "--zone-time-scale needs 0.01-1, got '" + v + "'";
                 return false;
             }
             o.zoneTimeScale = scale;
             return true;
         }},
    Flag{"--help", "", "this text (also -h)",
         [](ServerOptions& o, const std::string&, std::string&) {
             o.help = true;
             return true;
         }},
};

const Flag* FindFlag(std::string_view name) {
    if (name == "-h") name = "--help";
    for (const Flag& f : kGameFlags)
        if (f.name == name) return &f;
    for (const Flag& f : kOwnFlags)
        if (f.name == name) return &f;
    return nullptr;
}

std::string HelpLines(const Flag& f) {
    std::string head = fmt::format("  {}{}{}", f.name, f.value.empty() ? "" : " ", f.value);
    std::string out = fmt::format("{:<28}", head);
    for (char c : f.help) out += c == '\n' ? std::string("\n") + std::string(28, ' ') : std::string(1, c);
    return out + "\n";
}

void ReplaceAll(std::string& text, std::string_view what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

std::vector<FlagBounds> GameFlagBounds() {
    return {{GameArgs::ARG_SERVER_PORT, 0, 65535},
            {GameArgs::ARG_SERVER_MAX_CONNECTIONS, 1, NetManager::MaxConnectionLimit()},
            {GameArgs::ARG_SERVER_BOT_COUNT, 0, kMaxBotCount}};
}

std::string ServerUsage() {
    std::string match, own;
    for (const Flag& f : kGameFlags) match += HelpLines(f);
    for (const Flag& f : kOwnFlags) own += HelpLines(f);
    ReplaceAll(match, "{max_connections}", std::to_string(NetManager::MaxConnectionLimit()));
    ReplaceAll(match, "{max_bots}", std::to_string(kMaxBotCount));
    return "usage: arena-server [flags]\n"
           "Runs a dedicated match server (headless, 30 frames per second) until SIGINT, SIGTERM or SIGHUP.\n"
           "\n"
           "match flags (as the game reads them; a value that is not a number keeps the default,\n"
           "a number out of range stops the server with exit code 2):\n" +
           match +
           "\n"
           "program flags:\n" +
           own +
           "\n"
           "An argument that is none of these is reported (event=unknown_argument) and ignored.\n"
           "stdout carries one line per event: event=<name> key=value ...\n"
           "Servers bind ARENA_BIND_ADDRESS when it is set.\n";
}

bool ParseServerOptions(const std::vector<std::string>& args, ServerOptions& options, std::string& error) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const Flag* flag = FindFlag(a);
        if (flag == nullptr) {
            options.unknownArgs.push_back(a);
            continue;
        }
        const bool isGameFlag = flag->read == nullptr;
        if (flag->value.empty()) {
            if (!isGameFlag && !flag->read(options, "", error)) return false;
            continue;
        }
        const bool hasValue = i + 1 < args.size();
        if (isGameFlag) {
            // The start-up reads the value itself; a flag in its place is not taken as one.
            if (hasValue && FindFlag(args[i + 1]) == nullptr) ++i;
            continue;
        }
        if (!hasValue) {
            error = a + " needs a value";
            return false;
        }
        if (!flag->read(options, args[++i], error)) return false;
    }
    return true;
}

std::string OutOfRange::Message() const {
    return fmt::format("{} {} is out of range: the server can serve {}..{}", bounds.flag, value, bounds.min,
                       bounds.max);
}

std::optional<OutOfRange> FindOutOfRange(const std::vector<std::string>& args) {
    for (const FlagBounds& b : GameFlagBounds()) {
        const std::optional<std::string> text = GameArgs::ReadArgs(&args, std::string(b.flag));
        if (!text) continue;
        int32_t value = 0;
        const text::ParseStatus status = text::ParseInt32(*text, value);
        if (status == text::ParseStatus::Invalid) continue;
        if (status == text::ParseStatus::Ok && value >= b.min && value <= b.max) continue;
        return OutOfRange{b, *text};
    }
    return std::nullopt;
}

}  // namespace arena::server
