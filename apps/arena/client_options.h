#pragma once
// The arena command line: join a server or host a LAN game, how to show it, and the one-shot
// modes (a screenshot, a frame-time benchmark).

#include <optional>
#include <string>
#include <vector>

namespace arena::client {

struct ClientOptions {
    // Where to play: one of the three, or none for the main menu.
    std::string replayFile;       ///< --replay FILE: play a recording of arena-server --record
    double replaySpeed = 1;       ///< --replay-speed: 0.125..16 times the recorded pace
    std::string host;             ///< --connect HOST[:PORT]; a loopback address (127.x.x.x or localhost)
    int port = 0;                 ///< 1..65535; 0 = the boot scene's port
    bool hostGame = false;        ///< --host: a LAN host with bots in this process
    std::optional<int> hostPort;  ///< --port with --host, 0 = any free port; none = the boot scene's

    // The menu (neither of the two above).
    std::string screen;      ///< --screen: a screen of the menu opened at start ("" = the menu itself)
    bool developer = false;  ///< --developer: the menu's cheat and clear-data buttons
    std::string script;      ///< --script FILE: steps of clicks and keys run through the device path

    // The match a host runs (with the menu: its Play).
    std::string rule;         ///< --rule: a rule asset name, checked against the catalog ("" = the first)
    std::optional<int> bots;  ///< --bots 0..kMaxBots; none = the rule's own count
    double matchTime = 0;     ///< --match-time seconds; 0 = the rule's own

    std::optional<std::string> name;  ///< player name written into the stored profile

    // How to show it.
    bool gles = false;
    bool mobile = false;  ///< the phone's touch path, the mouse as the finger
    bool fullScreen = false;
    int width = 1280;
    int height = 720;

    // One-shot runs.
    std::string screenshot;  ///< PNG written after `frames` frames, then exit
    int frames = 0;          ///< frames before the screenshot; 0 = kDefaultScreenshotFrames
    bool benchmark = false;  ///< print frame-time percentiles over kBenchmarkFrames, then exit
    /// A built-in player (walks, aims at the nearest enemy, shoots, reloads) that writes the same
    /// device events a person's keyboard and mouse do; for tests and demos.
    bool autoplay = false;
    double duration = 0;       ///< seconds until the run ends by itself; 0 = until closed
    std::string assetsFolder;  ///< "" = ARENA_ASSETS_DIR, beside or above the program, installed
    std::string dataDir;       ///< "" = the store's default folder
    std::string passwordFile;  ///< the room's join password is its first line; "" = ARENA_ROOM_PASSWORD
    bool help = false;

    /// None of --connect, --host and --replay: the program opens the main menu.
    bool MenuMode() const { return host.empty() && !hostGame && replayFile.empty(); }
};

inline constexpr int kMaxBots = 99;  // a battle royale of 100 with the host's own player
inline constexpr int kDefaultScreenshotFrames = 60;
inline constexpr int kBenchmarkFrames = 600;
/// Unmeasured frames before them: the join, the first spawn and the first uploads.
inline constexpr int kBenchmarkWarmUpFrames = 120;

/// Reads every argument (the program name first). False with `error` set for an unknown flag, a
/// missing, malformed or out-of-range value, or flags that cannot go together.
bool ParseClientOptions(const std::vector<std::string>& args, ClientOptions& options, std::string& error);

/// The --help text.
std::string ClientUsage();

}  // namespace arena::client
