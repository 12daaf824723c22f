/*
 * Turns the command line into HeadlessOptions by one table, which also produces the help text, so
 * a flag added there is both parsed and listed. Each entry checks its own value as it is read.
 * Rules between flags are checked after parsing, when all of them are known.
 */
#include "apps/arena-headless/headless_options.h"

#include <algorithm>

#include "engine/assets/asset_folder.h"
#include "engine/base/flag_table.h"
#include "engine/net/net_address.h"

namespace arena::headless {
namespace {

constexpr size_t kHelpColumn = 29;

// Refuses an empty id and sets no practical upper length. Whether such an item exists is not
// checked here.
FlagSpec ItemId(std::string_view name, std::string_view help) {
    return FlagSpec::Text(name, "ID", help).Length(1, SIZE_MAX).What("an item id");
}

// Each entry pairs the form of a flag with the step that stores its value. Into writes a single
// field; a lambda stands where a flag needs something else.
const FlagTable<HeadlessOptions> kFlags = {
    {FlagSpec::Text("--connect", "HOST:PORT", "join the server at that loopback address"),
     [](HeadlessOptions& o, const FlagValue& v, std::string& error) {
         // One flag fills two fields, host and port, and an address that does not fit fails the
         // parse with a message in error.
         return ReadLoopbackAddress("--connect", v.text, true, o.host, o.port, error);
     }},
    {FlagSpec::Switch("--discover", "join the first room heard on the LAN broadcast"),
     Into(&HeadlessOptions::discover)},
    {FlagSpec::Int("--discovery-port", "N", 1, 65535,
                   "UDP port the rooms are announced on (default: the boot scene's)")
         .What("a port"),
     Into(&HeadlessOptions::discoveryPort)},
    {FlagSpec::Seconds("--discover-timeout", "how long to listen for a room (default 10)"),
     Into(&HeadlessOptions::discoverTimeout)},
    {FlagSpec::Text("--name", "NAME", "player name").Length(1, 64), Into(&HeadlessOptions::name)},
    {ItemId("--body", "character body item id (BodySoldier, ...)"), Into(&HeadlessOptions::body)},
    {ItemId("--head", "head item id (HeadBasic, ...)"), Into(&HeadlessOptions::head)},
    {FlagSpec::List("--weapons", "ID|ID|ID", '|', "one weapon item id per slot (Rifle|Pistol|Knife)")
         .What("items"),
     Into(&HeadlessOptions::weapons)},
    {FlagSpec::Text("--profile", "DIR", "play with the profile stored in that data folder")
         .Length(1, SIZE_MAX)
         .What("a folder"),
     Into(&HeadlessOptions::profileDir)},
    // In the order of Behaviour.
    {FlagSpec::Choice("--behaviour", "NAME", {"idle", "wander", "fight"},
                      "idle, wander or fight (default fight)"),
     Into(&HeadlessOptions::behaviour)},
    {FlagSpec::Seconds("--duration", "end the run after that long (default: when the match ends)"),
     Into(&HeadlessOptions::duration)},
    {FlagSpec::Seconds("--traffic",
                       "after joining, count what the server sends for that long and print it by kind"),
     Into(&HeadlessOptions::trafficSeconds)},
    {FlagSpec::Text("--vote", "TEXT", "call a vote once joined: 'kick NAME' or 'next RULE [MAP]'")
         .Length(1, 200),
     Into(&HeadlessOptions::vote)},
    {FlagSpec::Seconds("--vote-at", "seconds after joining to call it (default 1)"),
     Into(&HeadlessOptions::voteAt)},
    {FlagSpec::Choice("--vote-answer", "yes|no", {"yes", "no"}, "answer every vote the server calls"),
     [](HeadlessOptions& o, const FlagValue& v, std::string&) {
         // Keeps the word as typed, because the client puts a slash before it to make the chat
         // command: yes becomes /yes.
         o.voteAnswer = v.text;
         return true;
     }},
    {FlagSpec::Int("--seed", "N", 0, kNoLimit,
                   "seed of the behaviour's random choices (default: from the clock)"),
     Into(&HeadlessOptions::seed)},
    {AssetsFolderFlag(), Into(&HeadlessOptions::assetsFolder)},
    {FlagSpec::Help(), Into(&HeadlessOptions::help)},
};

}  // namespace

// The names are the words --behaviour accepts. The switch has no default, so compilers can warn
// when a new enum value is left out; a value outside the enum gives "?".
const char* BehaviourName(Behaviour behaviour) {
    switch (behaviour) {
        case Behaviour::Idle:
            return "idle";
        case Behaviour::Wander:
            return "wander";
        case Behaviour::Fight:
            return "fight";
    }
    return "?";
}

// Returns false with a message in error for flags that cannot be used. Parsing starts at index 1
// because args[0] is the program's name.
bool ParseHeadlessOptions(const std::vector<std::string>& args, HeadlessOptions& options,
                          std::string& error) {
    std::vector<std::string> seen;
    if (!kFlags.Parse(args, 1, options, error, {}, &seen)) return false;
    // Looks for the flag itself, since host and port alone do not tell whether they were given on
    // the command line.
    const bool connect = std::find(seen.begin(), seen.end(), "--connect") != seen.end();
    // Comes before the rules below, so that asking for help works without saying where to join.
    if (options.help) return true;
    // Equal means both or neither: exactly one way to find the server has to be given. The value
    // of connect then tells which of the two messages fits.
    if (connect == options.discover) {
        error = connect ? "--connect and --discover cannot go together"
                        : "say where to join: --connect HOST:PORT or --discover";
        return false;
    }
    // Any one of these counts. They would change the profile that --profile asks to use as it is
    // stored, so the two cannot be mixed.
    const bool profileFlags = options.name || options.body || options.head || !options.weapons.empty();
    if (!options.profileDir.empty() && profileFlags) {
        error = "--profile uses the stored profile: leave out --name, --body, --head and --weapons";
        return false;
    }
    return true;
}

// The text in front explains the exit codes and the two output streams, and has to be kept in step
// with the client by hand; the list of flags comes from the table.
std::string HeadlessUsage() {
    std::string text =
        "usage: arena-headless (--connect HOST:PORT | --discover) [options]\n"
        "A client without window or sound: joins a match and plays by a behaviour.\n"
        "Event lines (event=...) on stdout, log lines on stderr. Exit code 0 when the match ends\n"
        "or the time is up after joining, 1 when the connection fails or the time is up before the\n"
        "player joined, 2 for bad flags.\n\n";
    return text + kFlags.Usage(kHelpColumn);
}

}  // namespace arena::headless
