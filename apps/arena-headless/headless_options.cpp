#include "apps/arena-headless/headless_options.h"

#include <array>

#include "engine/base/parse.h"
#include "engine/net/net_address.h"
#include "src/client/client_flags.h"

namespace arena::headless {
namespace {

using Flag = client::ClientFlag<HeadlessOptions>;
using client::ReadSeconds;

bool ReadPort(const std::string& flag, const std::string& text, int& out, std::string& error) {
    int32_t port = 0;
    if (!text::TryParseInt(text, port) || port < 1 || port > 65535) {
        error = flag + " needs a port 1-65535, got '" + text + "'";
        return false;
    }
    out = port;
    return true;
}

bool ReadItemId(const std::string& flag, const std::string& text, std::optional<std::string>& out,
                std::string& error) {
    if (text.empty()) {
        error = flag + " needs an item id";
        return false;
    }
    out = text;
    return true;
}

const std::array kFlags = {
    Flag{"--connect", "HOST:PORT", "join the server at that loopback address",
         [](HeadlessOptions& o, const std::string& v, std::string& error) {
             const size_t colon = v.rfind(':');
             if (colon == std::string::npos || colon == 0) {
                 error = "--connect needs HOST:PORT, got '" + v + "'";
                 return false;
             }
             o.host = v.substr(0, colon);
             if (!IsLoopbackHost(o.host)) {
                 error = "--connect: '" + o.host + "' is not a loopback address (127.x.x.x or localhost)";
                 return false;
             }
             return ReadPort("--connect", v.substr(colon + 1), o.port, error);
         }},
    Flag{"--discover", "", "join the first room heard on the LAN broadcast",
         [](HeadlessOptions& o, const std::string&, std::string&) {
             o.discover = true;
             return true;
         }},
    Flag{"--discovery-port", "N", "UDP port the rooms are announced on (default: the boot scene's)",
         [](HeadlessOptions& o, const std::string& v, std::string& error) {
             return ReadPort("--discovery-port", v, o.discoveryPort, error);
         }},
    Flag{"--discover-timeout", "SECONDS", "how long to listen for a room (default 10)",
         [](HeadlessOptions& o, const std::string& v, std::string& error) {
             return ReadSeconds("--discover-timeout", v, o.discoverTimeout, error);
         }},
    Flag{"--name", "NAME", "player name",
         [](HeadlessOptions& o, const std::string& v, std::string& error) {
             if (v.empty() || v.size() > 64) {
                 error = "--name needs 1-64 bytes, got " + std::to_string(v.size());
                 return false;
             }
             o.name = v;
             return true;
         }},
    Flag{"--body", "ID", "character body item id (BodySoldier, ...)",
         [](HeadlessOptions& o, const std::string& v, std::string& error) {
             return ReadItemId("--body", v, o.body, error);
         }},
    Flag{"--head", "ID", "head item id (HeadBasic, ...)",
         [](HeadlessOptions& o, const std::string& v, std::string& error) {
             return ReadItemId("--head", v, o.head, error);
         }},
    Flag{"--weapons", "ID|ID|ID", "one weapon item id per slot (Rifle|Pistol|Knife)",
         [](HeadlessOptions& o, const std::string& v, std::string& error) {
             o.weapons.clear();
             size_t start = 0;
             while (true) {
                 const size_t bar = v.find('|', start);
                 const std::string id =
                     v.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
                 if (id.empty()) {
                     error = "--weapons needs ID|ID|ID without empty items, got '" + v + "'";
                     return false;
                 }
                 o.weapons.push_back(id);
                 if (bar == std::string::npos) break;
                 start = bar + 1;
             }
             return true;
         }},
    Flag{"--profile", "DIR", "play with the profile stored in that data folder",
         [](HeadlessOptions& o, const std::string& v, std::string& error) {
             if (v.empty()) {
                 error = "--profile needs a folder";
                 return false;
             }
             o.profileDir = v;
             return true;
         }},
    Flag{"--behaviour", "NAME", "idle, wander or fight (default fight)",
         [](HeadlessOptions& o, const std::string& v, std::string& error) {
             if (v == "idle")
                 o.behaviour = Behaviour::Idle;
             else if (v == "wander")
                 o.behaviour = Behaviour::Wander;
             else if (v == "fight")
                 o.behaviour = Behaviour::Fight;
             else {
                 error = "--behaviour needs idle, wander or fight, got '" + v + "'";
                 return false;
             }
             return true;
         }},
    Flag{"--duration", "SECONDS", "end the run after that long (default: when the match ends)",
         [](HeadlessOptions& o, const std::string& v, std::string& error) {
             return ReadSeconds("--duration", v, o.duration, error);
         }},
    Flag{"--traffic", "SECONDS", "after joining, count what the server sends for that long and print it by kind",
         [](HeadlessOptions& o, const std::string& v, std::string& error) {
             return ReadSeconds("--traffic", v, o.trafficSeconds, error);
         }},
    Flag{"--seed", "N", "seed of the behaviour's random choices (default: from the clock)",
         [](HeadlessOptions& o, const std::string& v, std::string& error) {
             int32_t seed = 0;
             if (!text::TryParseInt(v, seed) || seed < 0) {
                 error = "--seed needs a whole number >= 0, got '" + v + "'";
                 return false;
             }
             o.seed = static_cast<uint32_t>(seed);
             return true;
         }},
    Flag{"--assets", "DIR", "assets folder (default: ARENA_ASSETS_DIR, else found beside the program)",
         [](HeadlessOptions& o, const std::string& v, std::string&) {
             o.assetsFolder = v;
             return true;
         }},
    Flag{"--help", "", "this text (also -h)",
         [](HeadlessOptions& o, const std::string&, std::string&) {
             o.help = true;
             return true;
         }},
};

}  // namespace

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

bool ParseHeadlessOptions(const std::vector<std::string>& args, HeadlessOptions& options,
                          std::string& error) {
    bool connect = false;
    if (!client::ParseClientFlags(args, kFlags, options, error,
                                  [&](const std::string& name) { connect = connect || name == "--connect"; }))
        return false;
    if (options.help) return true;
    if (connect == options.discover) {
        error = connect ? "--connect and --discover cannot go together"
                        : "say where to join: --connect HOST:PORT or --discover";
        return false;
    }
    const bool profileFlags = options.name || options.body || options.head || !options.weapons.empty();
    if (!options.profileDir.empty() && profileFlags) {
        error = "--profile uses the stored profile: leave out --name, --body, --head and --weapons";
        return false;
    }
    return true;
}

std::string HeadlessUsage() {
    std::string text =
        "usage: arena-headless (--connect HOST:PORT | --discover) [options]\n"
        "A client without window or sound: joins a match and plays by a behaviour.\n"
        "Event lines (event=...) on stdout, log lines on stderr. Exit code 0 when the match ends\n"
        "or the time is up after joining, 1 when the connection fails or the time is up before the\n"
        "player joined, 2 for bad flags.\n\n";
    return text + client::ClientFlagUsage(kFlags);
}

}  // namespace arena::headless
