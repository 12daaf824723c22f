/*
 * Turns the argument list into a ClientOptions and builds the help text, both from one flag table.
 * Each row pairs a flag's spec with a handler that stores the value: Into for a plain member, a
 * function where the text has to be taken apart. ParseClientOptions lets the table read the flags,
 * then checks what only the whole command line can show, namely flags that contradict each other.
 * The first conflict found sets `error` and ends the parse.
 */
#include "apps/arena/client_options.h"

#include "engine/assets/asset_folder.h"
#include "engine/base/flag_table.h"
#include "engine/net/net_address.h"

namespace arena::client {
namespace {

// Splits the text at the first 'x' and reads each half as an integer flag of its own: "800x600"
// gives "800" and "600". The options are written only after both halves have passed, so a bad
// height does not leave a new width behind.
bool ReadSize(ClientOptions& o, const FlagValue& v, std::string& error) {
    const size_t x = v.text.find('x');
    if (x == std::string::npos) {
        error = "--size needs WxH, got '" + v.text + "'";
        return false;
    }
    // One spec for each half, both under the name --size, because the table's row only knows the
    // value as text. The width may be 64 to 7680, the height 64 to 4320.
    const FlagSpec width = FlagSpec::Int("--size", "W", 64, 7680, "");
    const FlagSpec height = FlagSpec::Int("--size", "H", 64, 4320, "");
    FlagValue w, h;
    // With "1280x" the second substr starts exactly at the end of the string, which is allowed and
    // gives an empty height for the reader to judge.
    const std::string wText = v.text.substr(0, x), hText = v.text.substr(x + 1);
    if (ReadFlagValue(width, wText, w) != FlagStatus::Ok) {
        error = FlagValueError(width, wText);
        return false;
    }
    if (ReadFlagValue(height, hText, h) != FlagStatus::Ok) {
        error = FlagValueError(height, hText);
        return false;
    }
    // The ranges in the two specs keep both numbers far inside int, so the casts lose nothing.
    o.width = static_cast<int>(w.number);
    o.height = static_cast<int>(h.number);
    return true;
}

constexpr size_t kHelpColumn = 29;

// A handler is given the value of its own flag only, so limits on a single value belong in the
// row's spec and rules between flags belong in ParseClientOptions. A flag that only makes sense
// for a host must also be added to the `hostOnly` list there.
const FlagTable<ClientOptions> kFlags = {
    {FlagSpec::Text("--connect", "HOST[:PORT]", "join the server at that loopback address"),
     [](ClientOptions& o, const FlagValue& v, std::string& error) {
         if (!ReadLoopbackAddress("--connect", v.text, false, o.host, o.port, error)) return false;
         // Later code then sees a numeric address whichever form was typed. The host stays
         // non-empty, which is how MenuMode knows that --connect was given.
         if (o.host == "localhost") o.host = "127.0.0.1";
         return true;
     }},
    {FlagSpec::Switch("--host", "host a LAN game with bots in this process and play in it"),
     Into(&ClientOptions::hostGame)},
    {FlagSpec::Choice("--screen", "NAME", {"menu", "loadout", "result", "lan", "shop", "address"},
                      "open the menu at a screen: menu, loadout, result, lan, shop or address"),
     Into(&ClientOptions::screen)},
    {FlagSpec::Switch("--developer", "the menu's developer buttons (cheat, clear all data)"),
     Into(&ClientOptions::developer)},
    {FlagSpec::Text("--script", "FILE", "run the steps of FILE (click, type, key, wait) as device events")
         .Length(1, SIZE_MAX)
         .What("a file name"),
     Into(&ClientOptions::script)},
    {FlagSpec::Int("--port", "N", 0, 65535,
                   "UDP port a host serves on, 0 any free one (default: the boot scene's)"),
     Into(&ClientOptions::hostPort)},
    // The names are the catalog's: checked once it is loaded.
    {FlagSpec::Text("--rule", "NAME", "the host's rule, a rule asset of the catalog (default: the first)"),
     Into(&ClientOptions::rule)},
    {FlagSpec::Int("--bots", "N", 0, kMaxBots, "bots the host's rule adds (0-99; default: the rule's)"),
     Into(&ClientOptions::bots)},
    {FlagSpec::Seconds("--match-time", "the host's match length (default: the rule's)"),
     Into(&ClientOptions::matchTime)},
    {FlagSpec::Text("--name", "NAME", "player name (stored in the profile)").Length(1, 64),
     Into(&ClientOptions::name)},
    {FlagSpec::Switch("--gles", "draw with OpenGL ES 3.0, as a phone does"), Into(&ClientOptions::gles)},
    {FlagSpec::Switch("--mobile", "the phone's touch controls, with the mouse as the finger"),
     Into(&ClientOptions::mobile)},
    {FlagSpec::Switch("--fullscreen", "start in full screen"), Into(&ClientOptions::fullScreen)},
    {FlagSpec::Text("--replay", "FILE",
                    "play a recording of arena-server --record: P pause, up/down arrows\nspeed, Tab "
                    "follow the next character, F free camera (W A S D Q E,\nright button turns)"),
     Into(&ClientOptions::replayFile)},
    {FlagSpec::Float("--replay-speed", "X", 0.125, 16, "with --replay: the pace to start at (default 1)"),
     Into(&ClientOptions::replaySpeed)},
    {FlagSpec::Text("--size", "WxH", "window size in pixels (default 1280x720)"), ReadSize},
    {FlagSpec::Text("--screenshot", "FILE", "write a PNG after --frames frames, then exit")
         .Length(1, SIZE_MAX)
         .What("a file name"),
     Into(&ClientOptions::screenshot)},
    {FlagSpec::Int(
         "--frames", "N", 1, 100000,
         "frames before the screenshot (1-100000, default 60), or before --benchmark's\nmeasured ones "
         "(default 120)"),
     Into(&ClientOptions::frames)},
    {FlagSpec::Switch("--benchmark", "print frame-time percentiles over 600 frames, then exit"),
     Into(&ClientOptions::benchmark)},
    {FlagSpec::Switch("--autoplay", "a built-in player drives the keyboard and mouse (tests, demos)"),
     Into(&ClientOptions::autoplay)},
    {FlagSpec::Seconds("--duration", "end the run after that long (default: when closed)"),
     Into(&ClientOptions::duration)},
    {AssetsFolderFlag(), Into(&ClientOptions::assetsFolder)},
    {FlagSpec::Text("--data-dir", "DIR", "folder of the stored profile and settings"),
     Into(&ClientOptions::dataDir)},
    {FlagSpec::Text("--password-file", "FILE",
                    "the room's join password is the file's first line (else\nARENA_ROOM_PASSWORD); "
                    "a host's room needs it too"),
     Into(&ClientOptions::passwordFile)},
    {FlagSpec::Help(), Into(&ClientOptions::help)},
};

// True when at least one of the names was on the command line. The comparison is exact, so names
// are passed with their leading dashes.
bool Seen(const std::vector<std::string>& seen, std::initializer_list<std::string_view> names) {
    for (const std::string& s : seen)
        for (std::string_view n : names)
            if (s == n) return true;
    return false;
}

}  // namespace

// On false, `options` may already hold values from the flags that were read, so the caller should
// use only `error`. The checks run in a fixed order, and a command line with several conflicts
// reports just the first.
bool ParseClientOptions(const std::vector<std::string>& args, ClientOptions& options, std::string& error) {
    std::vector<std::string> seen;
    // Reading starts at index 1, past the program name. `seen` collects the flags that were given,
    // which the checks below need beside the values.
    if (!kFlags.Parse(args, 1, options, error, {}, &seen)) return false;
    const bool connect = Seen(seen, {"--connect"});
    // Taken from the flags seen and not from the values, because a value can equal its default:
    // matchTime is 0 and rule is "" when nothing was given, and --port 0 is a valid request for
    // any free port.
    const bool hostOnly = Seen(seen, {"--port", "--rule", "--bots", "--match-time"});
    // Help wins over the conflicts below: --help with both --host and --connect still succeeds. A
    // flag the table cannot read has already failed above.
    if (options.help) return true;
    const bool replay = !options.replayFile.empty();
    // Counts the ways to play that were asked for. --host with --replay gives 2 and is refused; 0
    // is fine and means the main menu.
    if ((connect ? 1 : 0) + (options.hostGame ? 1 : 0) + (replay ? 1 : 0) > 1) {
        error = "--connect, --host and --replay cannot go together";
        return false;
    }
    if (replay && hostOnly) {
        error = "--port, --rule, --bots and --match-time set up a host: they do not go with --replay";
        return false;
    }
    // Of the flags that pick a way to play, none may be present here, since those runs do not open
    // at the menu.
    if (!options.MenuMode() && (!options.screen.empty() || options.developer)) {
        error = "--screen and --developer are the menu's: they do not go with --connect, --host or --replay";
        return false;
    }
    // Past this point the host flags are left only with --host, or with the menu, where they set
    // up its Play.
    if (connect && hostOnly) {
        error = "--port, --rule, --bots and --match-time set up a host: they do not go with --connect";
        return false;
    }
    // Both modes use `frames`, one as the count before the PNG and the other as the unmeasured
    // frames, so one value could not serve the two.
    if (!options.screenshot.empty() && options.benchmark) {
        error = "--screenshot and --benchmark cannot go together";
        return false;
    }
    // The spec starts at 1, so 0 can only mean that --frames was not given. "--frames 30" alone is
    // refused; with --screenshot or --benchmark it passes.
    if (options.frames != 0 && options.screenshot.empty() && !options.benchmark) {
        error = "--frames counts the frames before --screenshot FILE or --benchmark's measured ones";
        return false;
    }
    return true;
}

// The flag list comes from the table, so a new row needs no change here. The prose above it names
// flags and keys by hand and has to be kept in step.
std::string ClientUsage() {
    std::string text =
        "usage: arena [--connect HOST[:PORT] | --host | --replay FILE] [options]\n"
        "The desktop client: opens the main menu, or joins a server, or hosts a LAN game with bots\n"
        "and plays in it, or plays a recording. --port, --rule, --bots and --match-time set up the\n"
        "host, or the menu's Play.\n"
        "Keys: WASD move, mouse aims, left button attacks, R reload, Space jump, Shift dash,\n"
        "1-0 weapon slots, E pick up, Enter chat, F11 full screen, Esc the pause panel (its Leave goes\n"
        "back to the menu, if the menu started the match); in the menu Esc closes a panel, or quits.\n"
        "Exit code 0 when closed or done, 1 when the game cannot start, 2 for bad flags.\n\n";
    return text + kFlags.Usage(kHelpColumn);
}

}  // namespace arena::client
