/*
 * Holds the server's flag table and what is derived from it: the parser, the help text and the
 * range check of the match flags. A flag's store decides who handles it: with one,
 * ParseServerOptions checks the value and writes it into ServerOptions; without one, the value is
 * the start-up's to read and the parser only steps over it. Because those values are not checked
 * while parsing, FindOutOfRange reads them separately, against the limits GameFlagBounds takes
 * from the same table. A new program flag therefore needs one table entry, and parsing and help
 * follow.
 */
#include "apps/arena-server/server_options.h"

#include <fmt/format.h>

#include "engine/base/flag_table.h"
#include "engine/net/net_manager.h"
#include "src/match/game_args.h"

namespace arena::server {
namespace {

using ServerFlag = Flag<ServerOptions>;

// Built once, on the first call, and kept until the process ends, so references to it and the flag
// pointers from Find stay valid. Table order is also the order of the help.
const FlagTable<ServerOptions>& Table() {
    // The start-up reads the match flags itself (no store): here they are recognised, listed and
    // range-checked.
    static const FlagTable<ServerOptions> table = {
        {FlagSpec::Switch(GameArgs::ARG_SERVER_START, "run as dedicated server (always the case here)"),
         nullptr},
        {FlagSpec::Int(GameArgs::ARG_SERVER_PORT, "N", 0, 65535,
                       "UDP port 0..65535; 0 takes a free one (printed in event=server_started)"),
         nullptr},
        {FlagSpec::Int(GameArgs::ARG_SERVER_MAX_CONNECTIONS, "N", 1, NetManager::MaxConnectionLimit(),
                       fmt::format("connection limit, 1..{}", NetManager::MaxConnectionLimit())),
         nullptr},
        {FlagSpec::Text(GameArgs::ARG_SERVER_GAME_ONLINE_SCENE, "NAME",
                        "scene of the match (default: the boot scene's manager setting)"),
         nullptr},
        {FlagSpec::Text(
             GameArgs::ARG_SERVER_GAME_RULE, "NAME",
             "rule asset name (default: the first rule of the maps);\nan unknown name runs the match "
             "without a rule"),
         nullptr},
        {FlagSpec::Int(GameArgs::ARG_SERVER_BOT_COUNT, "N", 0, kMaxBotCount,
                       fmt::format("bots the rule adds, 0..{} (default 0)", kMaxBotCount)),
         nullptr},

        {FlagSpec::Text(
             "--assets", "DIR",
             "assets folder (default: ARENA_ASSETS_DIR, else assets/ beside the\nprogram, the installed "
             "one, assets/ in a folder above the program)"),
         Into(&ServerOptions::assetsFolder)},
        {FlagSpec::Text("--boot-scene", "NAME", "scene with the process-wide objects (default Boot)"),
         Into(&ServerOptions::bootScene)},
        {FlagSpec::Text(
             "--rule-config", "KEY=VALUE",
             "rule setting before the match (MatchTime, MatchKill, MatchScore,\nBotSkill easy|normal|hard; "
             "BotCount is -gameBotCount's); repeatable"),
         [](ServerOptions& o, const FlagValue& v, std::string& error) {
             // Splits at the first '=': MatchTime=300 gives the key MatchTime and the value 300,
             // and MatchTime= stores an empty value. With no '=' or nothing before it (=300) there
             // is no key to store under, and the flag is refused.
             const size_t eq = v.text.find('=');
             if (eq == std::string::npos || eq == 0) {
                 error = "--rule-config needs KEY=VALUE, got '" + v.text + "'";
                 return false;
             }
             // Assignment, not insertion: a key given again replaces the earlier value, which is
             // how the command line, placed after the config file's arguments, wins key by key.
             o.ruleConfigs[v.text.substr(0, eq)] = v.text.substr(eq + 1);
             return true;
         }},
        {FlagSpec::Switch("--print-scores", "print event=scores once a second"),
         Into(&ServerOptions::printScores)},
        {FlagSpec::Float("--duration", "SECONDS", 0, kNoLimit,
                         "stop by itself after that long (default: run until stopped)")
             .What("a number of seconds"),
         Into(&ServerOptions::duration)},
        {FlagSpec::Text("--data-dir", "DIR", "folder of the key-value store (default: ARENA_DATA_DIR, ...)"),
         Into(&ServerOptions::dataDir)},
        {FlagSpec::Float(
             "--ready-timeout", "SECONDS", 0, 3600,
             "drop a client that has not said ready after that long (default 10;\n0 = never); it is "
             "told why (disconnect reason 7)")
             .Unit("seconds"),
         Into(&ServerOptions::readyTimeout)},
        {FlagSpec::Float(
             "--frame-budget", "MS", 0, 1000,
             "refuse new clients (disconnect reason 8, server busy) while the frames'\nwork time is over MS "
             "(95th percentile of a second; default 12;\n0 = never); the players in keep playing")
             .Unit("milliseconds"),
         Into(&ServerOptions::frameBudgetMs)},
        {FlagSpec::Int(
             "--announce-port", "N", 1, 65535,
             "announce the room by LAN broadcast on UDP port N, as a LAN host does\n(a dedicated server "
             "does not by default); players find it with --discover")
             .What("a port"),
         Into(&ServerOptions::announcePort)},
        {FlagSpec::Float("--match-pause", "SECONDS", 0, 3600,
                         "pause between a match's end and the next match of the same rule\n(default 15)")
             .Unit("seconds"),
         Into(&ServerOptions::matchPause)},
        {FlagSpec::Int("--matches", "N", 1, kNoLimit,
                       "stop (exit code 0) after N matches (default: run until stopped)")
             .What("a count"),
         Into(&ServerOptions::matches)},
        {FlagSpec::Switch("--exit-after-match",
                          "stop (exit code 0) once the first match has ended; as --matches 1"),
         [](ServerOptions& o, const FlagValue& v, std::string&) {
             // Writes the same field as --matches, so the later of the two counts: "--matches 3
             // --exit-after-match" gives 1, the other order 3. A switch that is off changes
             // nothing.
             if (v.on) o.matches = 1;
             return true;
         }},
        {FlagSpec::Switch("--fast",
                          "bot-only run as fast as the CPU allows: frames of 1/30 s of game time\nwithout "
                          "sleeping, clients turned away; stops at the end of the match\n(or of --matches "
                          "N); --duration counts game time"),
         Into(&ServerOptions::fast)},
        {FlagSpec::Switch("--stats", "print event=stats once a second: frame time, traffic, connections"),
         Into(&ServerOptions::stats)},
        {FlagSpec::List(
             "--rules", "NAME,NAME", ',',
             "rules the matches cycle through in this order (the first match plays\n-gameRule's, so start "
             "the list with it); e.g. Deathmatch,Endless"),
         Into(&ServerOptions::rules)},
        {FlagSpec::Float(
             "--match-limit", "SECONDS", 0, 86400,
             "end a match after that long if its rule has not ended it (rules\nwithout a clock, such as "
             "Endless); default: none")
             .AboveMin()
             .Unit("seconds"),
         Into(&ServerOptions::matchLimit)},
        {FlagSpec::Int(
             "--metrics-port", "N", 0, 65535,
             "serve /healthz and /metrics (HTTP) on TCP port N, 0..65535, of the\nserver's bind address; 0 "
             "takes a free one (printed in event=metrics_listening)")
             .What("a port"),
         Into(&ServerOptions::metricsPort)},
        {FlagSpec::Switch("--agones",
                          "report ready, health and shutdown to the fleet's SDK endpoint "
                          "on\n127.0.0.1:AGONES_SDK_HTTP_PORT (default 9358)"),
         Into(&ServerOptions::agones)},
        {FlagSpec::Float("--agones-health", "SECONDS", 0.05, 60,
                         "seconds between health pings with --agones, 0.05-60 (default 5)")
             .Unit("seconds"),
         Into(&ServerOptions::agonesHealth)},
        {FlagSpec::Float(
             "--zone-time-scale", "SCALE", 0.01, 1,
             "battle royale: multiply the zone's and the flight's authored seconds\nby 0.01-1 for a short "
             "match (the gathering keeps its length); default 1"),
         Into(&ServerOptions::zoneTimeScale)},
        {FlagSpec::Choice("--bot-skill", "SKILL", {"easy", "normal", "hard"},
                          "every bot plays at this skill (default: each bot preset's own)"),
         [](ServerOptions& o, const FlagValue& v, std::string&) {
             o.botSkill = v.text;
             return true;
         }},
        {FlagSpec::Help(), Into(&ServerOptions::help)},
    };
    return table;
}

// Used for both groups of flags, so that their descriptions line up in the help.
constexpr size_t kHelpColumn = 28;

}  // namespace

// Picks the port, the connection limit and the bot count. Text flags have no range, and flags with
// a store are checked when the parser calls Set.
std::vector<FlagBounds> GameFlagBounds() {
    std::vector<FlagBounds> bounds;
    for (const ServerFlag& f : Table().Flags())
        if (f.store == nullptr && f.spec.kind == FlagKind::Int)
            bounds.push_back(
                {f.spec.name, static_cast<int64_t>(f.spec.min), static_cast<int64_t>(f.spec.max)});
    return bounds;
}

std::string ServerUsage() {
    std::string match, own;
    for (const ServerFlag& f : Table().Flags()) (f.store ? own : match) += FlagHelpLines(f.spec, kHelpColumn);
    // The text around the two lists is written by hand, so a change to the exit codes or to the
    // treatment of unknown arguments must be made here too.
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

// Starts at 1 because args[0] is the program name. Parsing stops at the first refused value with
// options already holding what came before it, so after a false they are only partly filled.
bool ParseServerOptions(const std::vector<std::string>& args, ServerOptions& options, std::string& error) {
    const FlagTable<ServerOptions>& table = Table();
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const ServerFlag* flag = table.Find(a);
        // An unknown flag takes no value with it: a mistyped "--matchs 3" leaves both --matchs and
        // 3 in unknownArgs.
        if (flag == nullptr) {
            // A typo must not keep a match from starting.
            options.unknownArgs.push_back(a);
            continue;
        }
        const bool takesValue = flag->spec.kind != FlagKind::Switch;
        // A match flag directly followed by another known flag is passed over without a value, and
        // the next turn of the loop handles that other flag. Program flags differ: they take the
        // next word whatever it is.
        if (flag->store == nullptr) {
            // The start-up reads the value itself; a flag in its place is not taken as one.
            if (takesValue && i + 1 < args.size() && table.Find(args[i + 1]) == nullptr) ++i;
            continue;
        }
        // This check makes args[++i] below valid: after a flag that is the last word there is
        // nothing to read.
        if (takesValue && i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        // The ++i consumes the value, so the loop does not meet it again as an argument. A switch
        // gets empty text and consumes nothing.
        if (table.Set(*flag, takesValue ? args[++i] : "", options, error) != FlagStatus::Ok) return false;
    }
    return true;
}

// The value is shown as it was typed, not as a parsed number; for a port of 70000 the line ends
// "70000 is out of range: the server can serve 0..65535".
std::string OutOfRange::Message() const {
    return fmt::format("{} {} is out of range: the server can serve {}..{}", bounds.flag, value, bounds.min,
                       bounds.max);
}

// Returns the first such flag in table order, whatever the order on the command line, or nothing
// when no value is out of range.
std::optional<OutOfRange> FindOutOfRange(const std::vector<std::string>& args) {
    for (const FlagBounds& b : GameFlagBounds()) {
        const std::optional<std::string> text = GameArgs::ReadArgs(&args, std::string(b.flag));
        if (!text) continue;
        FlagValue value;
        // Only OutOfRange counts: a value that is not a number passes here, because the default is
        // kept for it, as the help says. Find cannot return null, since b.flag is a name from this
        // same table.
        if (ReadFlagValue(Table().Find(b.flag)->spec, *text, value) == FlagStatus::OutOfRange)
            return OutOfRange{b, *text};
    }
    return std::nullopt;
}

}  // namespace arena::server
