/*
 * Reads the swarm's command line into SwarmOptions and writes its help text, both from one shared
 * flag table. Parsing goes through the table first, whose entries fill the options, and then
 * checks that the flags a run can't do without were given. A number out of bounds reaches the
 * caller through its own record, apart from the error text.
 */
#include "apps/arena-swarm/swarm_options.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/assets/asset_folder.h"
#include "engine/base/flag_table.h"
#include "engine/net/net_address.h"

namespace arena::swarm {
namespace {

constexpr size_t kHelpColumn = 23;

// Built on the first call and kept for the process, so parsing and help work from the same
// entries.
const FlagTable<SwarmOptions>& Table() {
    static const FlagTable<SwarmOptions> table = {
        {FlagSpec::Int("--clients", "N", 1, kMaxClients, fmt::format("players, 1..{}", kMaxClients)),
         Into(&SwarmOptions::clients)},
        {FlagSpec::Text("--server", "HOST:PORT",
                        "the server; loopback addresses only (127.x.x.x, localhost)"),
         [](SwarmOptions& o, const FlagValue& v, std::string& error) {
             // One value fills two fields, host and port, so this entry has its own reader where
             // the others name a single member.
             return ReadLoopbackAddress("--server", v.text, true, o.host, o.port, error);
         }},
        {FlagSpec::Float("--duration", "S", 0.1, kMaxDuration,
                         fmt::format("seconds of the run, 0.1..{}", kMaxDuration))
             .Unit("seconds"),
         Into(&SwarmOptions::duration)},
        {FlagSpec::Float(
             "--churn", "RATE", 0, kMaxChurn,
             fmt::format("leaves a second over the swarm, 0..{} (default 0); each leaver\nrejoins as a "
                         "new connection 1-3 s later",
                         kMaxChurn)),
         Into(&SwarmOptions::churn)},
        {FlagSpec::Int("--seed", "N", 0, kNoLimit, "seed of the random choices (default 1)"),
         Into(&SwarmOptions::seed)},
        {AssetsFolderFlag(), Into(&SwarmOptions::assetsFolder)},
        {FlagSpec::Help(), Into(&SwarmOptions::help)},
    };
    return table;
}

}  // namespace

bool ParseSwarmOptions(const std::vector<std::string>& args, SwarmOptions& o, std::string& error,
                       std::optional<OutOfRange>& range) {
    FlagLineRules rules;
    // Keeps the bounds with the text as typed: "--clients 600" gives {"--clients", "600", 1, 512}.
    rules.outOfRange = [&range](const FlagSpec& spec, const std::string& text) {
        range = OutOfRange{std::string(spec.name), text, spec.min, spec.max};
    };
    std::vector<std::string> seen;
    // Starts at 1 to skip the program name.
    if (!Table().Parse(args, 1, o, error, rules, &seen)) return false;
    // Help succeeds without the required flags, so the caller must test it before using clients,
    // host or duration.
    if (o.help) return true;
    // Looks for the names given, not for values still at their defaults.
    for (const char* required : {"--clients", "--server", "--duration"}) {
        if (std::find(seen.begin(), seen.end(), required) != seen.end()) continue;
        error = "--clients, --server and --duration are required (see --help)";
        return false;
    }
    return true;
}

std::string SwarmUsage() {
    // The synopsis is written by hand, so a new table entry must be added here too.
    return "usage: arena-swarm --clients N --server HOST:PORT --duration S [--churn RATE] [--seed N]\n"
           "Many protocol-level players in one process: each joins with a profile, walks, aims,\n"
           "attacks, reloads, switches weapons and chats as the game's client does on the wire.\n\n" +
           Table().Usage(kHelpColumn) +
           "\n"
           "Event lines on stdout (event=join, leave, refused, error, summary, exit). Exit code 0 when\n"
           "the run ends (its time is up, or the server stopped) without errors; 1 with errors\n"
           "(reason in event=exit); 2 for bad flags.\n";
}

}  // namespace arena::swarm
