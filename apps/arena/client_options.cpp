#include "apps/arena/client_options.h"

#include <fmt/format.h>

#include <array>

#include "engine/base/parse.h"
#include "engine/net/net_address.h"
#include "src/client/client_flags.h"

namespace arena::client {
namespace {

using Flag = ClientFlag<ClientOptions>;

bool ReadInt(const std::string& flag, const std::string& text, int min, int max, int& out,
             std::string& error) {
    int32_t n = 0;
    if (!text::TryParseInt(text, n) || n < min || n > max) {
        error = fmt::format("{} needs a whole number {}-{}, got '{}'", flag, min, max, text);
        return false;
    }
    out = n;
    return true;
}

bool ReadConnect(ClientOptions& o, const std::string& v, std::string& error) {
    const size_t colon = v.rfind(':');
    o.host = v.substr(0, colon);
    if (o.host.empty()) {
        error = "--connect needs HOST[:PORT], got '" + v + "'";
        return false;
    }
    if (!IsLoopbackHost(o.host)) {
        error = "--connect: '" + o.host + "' is not a loopback address (127.x.x.x or localhost)";
        return false;
    }
    if (o.host == "localhost") o.host = "127.0.0.1";
    return colon == std::string::npos || ReadInt("--connect", v.substr(colon + 1), 1, 65535, o.port, error);
}

const std::
    array
        kFlags =
            {
                Flag{"--connect", "HOST[:PORT]", "join the server at that loopback address",
                     [](ClientOptions& o, const std::string& v, std::string& error) {
                         return ReadConnect(o, v, error);
                     }},
                Flag{"--host", "", "host a LAN game with bots in this process and play in it",
                     [](ClientOptions& o, const std::string&, std::string&) {
                         o.hostGame = true;
                         return true;
                     }},
                Flag{"--port", "N", "UDP port a host serves on, 0 any free one (default: the boot scene's)",
                     [](ClientOptions& o, const std::string& v, std::string& error) {
                         int port = 0;
                         if (!ReadInt("--port", v, 0, 65535, port, error)) return false;
                         o.hostPort = port;
                         return true;
                     }},
                Flag{"--rule", "NAME", "the host's rule, a rule asset of the catalog (default: the first)",
                     [](ClientOptions& o, const std::string& v, std::string&) {
                         o.rule = v;
                         return true;
                     }},
                Flag{"--bots", "N", "bots the host's rule adds (0-64; default: the rule's)",
                     [](ClientOptions& o, const std::string& v, std::string& error) {
                         int n = 0;
                         if (!ReadInt("--bots", v, 0, kMaxBots, n, error)) return false;
                         o.bots = n;
                         return true;
                     }},
                Flag{"--match-time", "SECONDS", "the host's match length (default: the rule's)",
                     [](ClientOptions& o, const std::string& v, std::string& error) {
                         return ReadSeconds("--match-time", v, o.matchTime, error);
                     }},
                Flag{"--name", "NAME", "player name (stored in the profile)",
                     [](ClientOptions& o, const std::string& v, std::string& error) {
                         if (v.empty() || v.size() > 64) {
                             error = "--name needs 1-64 bytes, got " + std::to_string(v.size());
                             return false;
                         }
                         o.name = v;
                         return true;
                     }},
                Flag{"--gles", "", "draw with OpenGL ES 3.0, as a phone does",
                     [](ClientOptions& o, const std::string&, std::string&) {
                         o.gles = true;
                         return true;
                     }},
                Flag{"--mobile", "", "the phone's touch controls, with the mouse as the finger",
                     [](ClientOptions& o, const std::string&, std::string&) {
                         o.mobile = true;
                         return true;
                     }},
                Flag{"--fullscreen", "", "start in full screen",
                     [](ClientOptions& o, const std::string&, std::string&) {
                         o.fullScreen = true;
                         return true;
                     }},
                Flag{"--size", "WxH", "window size in pixels (default 1280x720)",
                     [](ClientOptions& o, const std::string& v, std::string& error) {
                         const size_t x = v.find('x');
                         if (x == std::string::npos) {
                             error = "--size needs WxH, got '" + v + "'";
                             return false;
                         }
                         return ReadInt("--size", v.substr(0, x), 64, 7680, o.width, error) &&
                                ReadInt("--size", v.substr(x + 1), 64, 4320, o.height, error);
                     }},
                Flag{"--screenshot", "FILE", "write a PNG after --frames frames, then exit",
                     [](ClientOptions& o, const std::string& v, std::string& error) {
                         if (v.empty()) {
                             error = "--screenshot needs a file name";
                             return false;
                         }
                         o.screenshot = v;
                         return true;
                     }},
                Flag{"--frames", "N", "frames before the screenshot (1-100000, default 60)",
                     [](ClientOptions& o, const std::string& v, std::string& error) {
                         return ReadInt("--frames", v, 1, 100000, o.frames, error);
                     }},
                Flag{"--benchmark", "", "print frame-time percentiles over 600 frames, then exit",
                     [](ClientOptions& o, const std::string&, std::string&) {
                         o.benchmark = true;
                         return true;
                     }},
                Flag{"--autoplay", "", "a built-in player drives the keyboard and mouse (tests, demos)",
                     [](ClientOptions& o, const std::string&, std::string&) {
                         o.autoplay = true;
                         return true;
                     }},
                Flag{"--duration", "SECONDS", "end the run after that long (default: when closed)",
                     [](ClientOptions& o, const std::string& v, std::string& error) {
                         return ReadSeconds("--duration", v, o.duration, error);
                     }},
                Flag{"--assets", "DIR",
                     "assets folder (default: ARENA_ASSETS_DIR, else found beside the program)",
                     [](ClientOptions& o, const std::string& v, std::string&) {
                         o.assetsFolder = v;
                         return true;
                     }},
                Flag{"--data-dir", "DIR", "folder of the stored profile and settings",
                     [](ClientOptions& o, const std::string& v, std::string&) {
                         o.dataDir = v;
                         return true;
                     }},
                Flag{"--help", "", "this text (also -h)",
                     [](ClientOptions& o, const std::string&, std::string&) {
                         o.help = true;
                         return true;
                     }},
};

}  // namespace

bool ParseClientOptions(const std::vector<std::string>& args, ClientOptions& options, std::string& error) {
    bool connect = false;
    bool hostOnly = false;  ///< a flag that only a host uses
    if (!ParseClientFlags(args, kFlags, options, error, [&](const std::string& name) {
            connect = connect || name == "--connect";
            hostOnly = hostOnly || name == "--port" || name == "--rule" || name == "--bots" ||
                       name == "--match-time";
        }))
        return false;
    if (options.help) return true;
    if (connect == options.hostGame) {
        error = connect ? "--connect and --host cannot go together"
                        : "say where to play: --connect HOST[:PORT] or --host";
        return false;
    }
    if (connect && hostOnly) {
        error = "--port, --rule, --bots and --match-time set up a host: they do not go with --connect";
        return false;
    }
    if (!options.screenshot.empty() && options.benchmark) {
        error = "--screenshot and --benchmark cannot go together";
        return false;
    }
    if (options.frames != 0 && options.screenshot.empty()) {
        error = "--frames counts the frames before --screenshot FILE";
        return false;
    }
    return true;
}

std::string ClientUsage() {
    std::string text =
        "usage: arena (--connect HOST[:PORT] | --host) [options]\n"
        "The desktop client: joins a server, or hosts a LAN game with bots and plays in it.\n"
        "Keys: WASD move, mouse aims, left button attacks, R reload, Space jump, Shift dash,\n"
        "1-0 weapon slots, E pick up, Enter chat, F11 full screen, Esc quits.\n"
        "Exit code 0 when closed or done, 1 when the game cannot start, 2 for bad flags.\n\n";
    return text + ClientFlagUsage(kFlags);
}

}  // namespace arena::client
