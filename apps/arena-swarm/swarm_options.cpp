/*
 * Turns the command line into SwarmOptions and supplies the matching usage text. ParseSwarmOptions
 * walks the flags and hands numeric and address values to helpers that check them before the next
 * flag is read. The first bad argument ends the parse, and options read before it stay written. A
 * failure shows up either as text in `error` or as a filled `range`, so a caller has to look at
 * both.
 */
#include "apps/arena-swarm/swarm_options.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/base/parse.h"
#include "engine/net/net_address.h"

namespace arena::swarm {
namespace {

// Writes `out` only on success, so a refused value leaves the option as it was.
bool ReadNumber(const std::string& flag, const std::string& text, double min, double max, double& out,
                std::string& error, std::optional<OutOfRange>& range) {
    float value = 0;
    if (!text::TryParseFloat(text, value) || !std::isfinite(value)) {
        error = flag + " needs a number, got '" + text + "'";
        return false;
    }
    // Both bounds are inclusive. The value is a float compared as a double: 0.1 reads as about
    // 0.1000000015, so a minimum of 0.1 still accepts it.
    if (value < min || value > max) {
        range = OutOfRange{flag, text, min, max};
        return false;
    }
    out = value;
    return true;
}

bool ReadServer(const std::string& text, SwarmOptions& o, std::string& error) {
    // Splits at the last colon: "localhost:7000" gives host "localhost" and port text "7000". A
    // colon at position 0 means an empty host and is refused.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        error = "--server needs HOST:PORT, got '" + text + "'";
        return false;
    }
    o.host = text.substr(0, colon);
    if (!IsLoopbackHost(o.host)) {
        error = "--server: '" + o.host + "' is not a loopback address (127.x.x.x or localhost)";
        return false;
    }
    // Parsed into 32 bits so that 70000 reaches the range check intact instead of wrapping to a
    // valid port.
    int32_t port = 0;
    if (!text::TryParseInt(text.substr(colon + 1), port) || port < 1 || port > 65535) {
        error = "--server needs a port 1-65535, got '" + text.substr(colon + 1) + "'";
        return false;
    }
    o.port = port;
    return true;
}

}  // namespace

bool ParseSwarmOptions(const std::vector<std::string>& args, SwarmOptions& o, std::string& error,
                       std::optional<OutOfRange>& range) {
    bool haveClients = false, haveServer = false, haveDuration = false;
    // Starts at 1 because args[0] is the program name. A repeated flag overwrites the earlier
    // value.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& name = args[i];
        // Help does not end the loop: a bad argument after it still fails the parse.
        if (name == "--help" || name == "-h") {
            o.help = true;
            continue;
        }
        const bool known = name == "--clients" || name == "--server" || name == "--duration" ||
                           name == "--churn" || name == "--seed" || name == "--assets";
        if (!known) {
            error = "unknown argument '" + name + "' (see --help)";
            return false;
        }
        if (i + 1 >= args.size()) {
            error = name + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        double number = 0;
        if (name == "--clients") {
            if (!ReadNumber(name, value, 1, kMaxClients, number, error, range)) return false;
            // ReadNumber accepts fractions, so 2.5 passes the range and is caught here, since its
            // floor is 2.
            if (number != std::floor(number)) {
                error = "--clients needs a whole number, got '" + value + "'";
                return false;
            }
            o.clients = static_cast<int>(number);
            haveClients = true;
        } else if (name == "--server") {
            if (!ReadServer(value, o, error)) return false;
            haveServer = true;
        } else if (name == "--duration") {
            if (!ReadNumber(name, value, 0.1, kMaxDuration, o.duration, error, range)) return false;
            haveDuration = true;
        } else if (name == "--churn") {
            if (!ReadNumber(name, value, 0, kMaxChurn, o.churn, error, range)) return false;
        } else if (name == "--seed") {
            int32_t seed = 0;
            // The signed 32-bit parse limits seeds to 0..2147483647.
            if (!text::TryParseInt(value, seed) || seed < 0) {
                error = "--seed needs a whole number >= 0, got '" + value + "'";
                return false;
            }
            o.seed = static_cast<uint32_t>(seed);
        } else {
            // Only --assets gets here, as `known` has refused other names; the folder is not
            // checked at this point.
            o.assetsFolder = value;
        }
    }
    // Comes before the required-flag check so that --help works alone.
    if (o.help) return true;
    if (!haveClients || !haveServer || !haveDuration) {
        error = "--clients, --server and --duration are required (see --help)";
        return false;
    }
    return true;
}

// The limits come from the constants the parser enforces; their order must follow the
// placeholders: clients, duration, churn.
std::string SwarmUsage() {
    return fmt::format(
        "usage: arena-swarm --clients N --server HOST:PORT --duration S [--churn RATE] [--seed N]\n"
        "Many protocol-level players in one process: each joins with a profile, walks, aims,\n"
        "attacks, reloads, switches weapons and chats as the game's client does on the wire.\n\n"
        "  --clients N          players, 1..{}\n"
        "  --server HOST:PORT   the server; loopback addresses only (127.x.x.x, localhost)\n"
        "  --duration S         seconds of the run, 0.1..{}\n"
        "  --churn RATE         leaves a second over the swarm, 0..{} (default 0); each leaver\n"
        "                       rejoins as a new connection 1-3 s later\n"
        "  --seed N             seed of the random choices (default 1)\n"
        "  --assets DIR         assets folder (default: ARENA_ASSETS_DIR, else found beside the program)\n\n"
        "Event lines on stdout (event=join, leave, refused, error, summary, exit). Exit code 0 when\n"
        "the run ends (its time is up, or the server stopped) without errors; 1 with errors\n"
        "(reason in event=exit); 2 for bad flags.\n",
        kMaxClients, kMaxDuration, kMaxChurn);
}

}  // namespace arena::swarm
