/*
 * Turns command-line words into the settings the proxy runs with, and its counters back into one
 * line of text. Arguments are taken as flag and value pairs, and each value is checked in full
 * before the loop moves on, so parsing ends at the first bad one with a message that names the
 * flag. Settings are written as the pairs are read, so after a failure they may be partly changed
 * and shouldn't be used.
 */
#include "tools/udp-fault-proxy/proxy_options.h"

#include <charconv>
#include <cmath>

namespace arena::tools {

// Constants at namespace scope have internal linkage by default; the extern declaration in the
// header is what lets other files link to this one.
const char* const kProxyUsage =
    "usage: udp-fault-proxy --upstream 127.0.0.1:PORT [flags]\n"
    "  --listen HOST:PORT   where clients send (default 127.0.0.1:0, a free port)\n"
    "  --upstream HOST:PORT the server datagrams are relayed to\n"
    "  --loss SHARE         datagrams dropped, 0..1 (0)\n"
    "  --delay-ms MS        one-way delay added both ways (0)\n"
    "  --jitter-ms MS       the delay varies by up to this either way (0)\n"
    "  --duplicate SHARE    datagrams sent twice, 0..1 (0)\n"
    "  --reorder SHARE      datagrams held back so later ones overtake them, 0..1 (0)\n"
    "  --seed N             the schedule's seed; the same seed gives the same faults (1)\n"
    "  --duration SECONDS   stop after this long (0 = until SIGINT or SIGTERM)\n"
    "Only 127.0.0.0/8 addresses are accepted. Prints event=proxy_started and, at the end,\n"
    "event=proxy_stats with the counts per direction.\n";

namespace {

// The whole text must be a number: "0.5" passes, while "0.5x" stops at the x, leaves ptr short of
// end and fails. from_chars also reads "inf" and "nan", which isfinite turns away. A failed call
// may already have written `out`.
bool ParseDouble(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

bool ParseHostPort(const std::string& text, std::string& host, uint16_t& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data() + colon + 1, end, value);
    if (ec != std::errc() || ptr != end || value > 65535) return false;
    host = text.substr(0, colon);
    port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

bool ParseProxyArgs(const std::vector<std::string>& args, ProxySettings& s, bool& help, std::string& error) {
    help = false;
    bool upstreamGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Help ends parsing at once, so it works without --upstream. It is recognised where a flag
        // is expected; straight after another flag it is read as that flag's value.
        if (flag == "--help" || flag == "-h") {
            help = true;
            return true;
        }
        // This runs before the flag name is looked up, so a last word "--foo" is reported as
        // lacking a value, while "foo" is reported as unknown.
        if (i + 1 >= args.size()) {
            error = flag.rfind("--", 0) == 0 ? flag + ": needs a value" : "unknown argument '" + flag + "'";
            return false;
        }
        // Steps past the value, so the loop's own increment lands on the next flag. A repeated
        // flag overwrites the earlier value.
        const std::string& value = args[++i];
        auto share = [&](double& out) {
            if (ParseDouble(value, out) && out >= 0 && out <= 1) return true;
            error = flag + ": a share from 0 to 1, got '" + value + "'";
            return false;
        };
        auto time = [&](double& out) {
            if (ParseDouble(value, out) && out >= 0) return true;
            error = flag + ": a time of 0 or more, got '" + value + "'";
            return false;
        };
        auto address = [&](std::string& host, uint16_t& port) {
            if (ParseHostPort(value, host, port) && IsLoopbackIpv4(host)) return true;
            error = flag + ": a loopback HOST:PORT (127.x.x.x), got '" + value + "'";
            return false;
        };
        bool ok = true;
        if (flag == "--listen") {
            ok = address(s.listenHost, s.listenPort);
        } else if (flag == "--upstream") {
            ok = address(s.upstreamHost, s.upstreamPort);
            // Port 0 is fine for listening, where the system picks a port, but datagrams can't be
            // relayed to it.
            if (ok && s.upstreamPort == 0) {
                error = flag + ": the server's port, not 0";
                ok = false;
            }
            upstreamGiven = true;
        } else if (flag == "--loss") {
            ok = share(s.faults.loss);
        } else if (flag == "--duplicate") {
            ok = share(s.faults.duplicate);
        } else if (flag == "--reorder") {
            ok = share(s.faults.reorder);
        } else if (flag == "--delay-ms") {
            ok = time(s.faults.delayMs);
        } else if (flag == "--jitter-ms") {
            ok = time(s.faults.jitterMs);
        } else if (flag == "--duration") {
            ok = time(s.durationSeconds);
        } else if (flag == "--seed") {
            // Read as an unsigned 64-bit integer: a minus sign, a fraction or a number above
            // 18446744073709551615 is refused.
            const char* end = value.data() + value.size();
            const auto [ptr, ec] = std::from_chars(value.data(), end, s.faults.seed);
            ok = ec == std::errc() && ptr == end;
            if (!ok) error = flag + ": a whole number, got '" + value + "'";
        } else {
            error = "unknown argument '" + flag + "'";
            ok = false;
        }
        if (!ok) return false;
    }
    if (!upstreamGiven) {
        error = "--upstream HOST:PORT is required";
        return false;
    }
    return true;
}

// Counts without a direction come first, then the same fields for both directions, told apart by
// prefix, as in "to_server_sent=12" and "to_client_sent=9".
std::string StatsLine(const ProxyStats& st) {
    std::string line =
        "event=proxy_stats clients=" + std::to_string(st.clients) + " refused=" + std::to_string(st.refused);
    auto add = [&](const char* side, const FlowStats& f) {
        const std::pair<const char*, uint64_t> fields[] = {
            {"received", f.received},     {"sent", f.sent},
            {"dropped", f.dropped},       {"delayed", f.delayed},
            {"duplicated", f.duplicated}, {"reordered", f.reordered},
            {"overflow", f.overflow}};
        for (const auto& [name, value] : fields)
            line += std::string(" ") + side + "_" + name + "=" + std::to_string(value);
    };
    add("to_server", st.toServer);
    add("to_client", st.toClient);
    return line;
}

}  // namespace arena::tools
