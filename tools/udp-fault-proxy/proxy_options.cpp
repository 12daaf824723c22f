/*
 * Turns command-line arguments into ProxySettings, and builds the usage text and the statistics
 * line. A single table pairs every flag's spec with a setter that writes the value into the
 * settings; parsing and the usage text both read that table, so a flag added there reaches both.
 * Setters handle one flag at a time, so the rule that spans the whole command line, that an
 * upstream must be given, is checked after the table has been parsed. The settings are meant to be
 * used only when parsing succeeded and help was not asked for.
 */
#include "tools/udp-fault-proxy/proxy_options.h"

#include <algorithm>
#include <charconv>

#include "engine/base/flag_table.h"

namespace arena::tools {

namespace {

// Splits at the last colon and writes `host` and `port` only on success. The host text is not
// examined here, so ":80" passes with an empty host and the caller has to judge it.
bool ParseHostPort(const std::string& text, std::string& host, uint16_t& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    unsigned value = 0;
    const char* end = text.data() + text.size();
    // The `ptr != end` test rejects trailing characters, as in "80x", and an empty port gives an
    // error code. Parsing into a wider type than the port lets 65536 be refused by the range test
    // instead of wrapping to 0 in the cast below.
    const auto [ptr, ec] = std::from_chars(text.data() + colon + 1, end, value);
    if (ec != std::errc() || ptr != end || value > 65535) return false;
    host = text.substr(0, colon);
    port = static_cast<uint16_t>(value);
    return true;
}

// Builds the setter for an address flag. `portNeeded` also picks the flag name used in errors, so
// the helper fits just these two flags.
auto Address(std::string ProxySettings::*host, uint16_t ProxySettings::*port, bool portNeeded) {
    return [=](ProxySettings& s, const FlagValue& v, std::string& error) {
        const std::string flag = portNeeded ? "--upstream" : "--listen";
        // The parse comes first because it fills the host that the loopback check reads; a
        // well-formed but non-loopback address is therefore already stored in `s` when this
        // returns false.
        if (!ParseHostPort(v.text, s.*host, s.*port) || !IsLoopbackIpv4(s.*host)) {
            error = flag + ": a loopback HOST:PORT (127.x.x.x), got '" + v.text + "'";
            return false;
        }
        // Port 0 is fine for listening, where it picks a free port, but it names no destination to
        // relay to.
        if (portNeeded && s.*port == 0) {
            error = flag + ": the server's port, not 0";
            return false;
        }
        return true;
    };
}

// Captures a pointer to member and applies it to the nested `faults`. It checks no range itself;
// the limits are in the flag's spec.
auto Fault(double FaultSettings::*member) {
    return [member](ProxySettings& s, const FlagValue& v, std::string&) {
        s.faults.*member = v.real;
        return true;
    };
}

FlagSpec Share(std::string_view name, std::string_view help) {
    return FlagSpec::Float(name, "SHARE", 0, 1, help).What("a share");
}

FlagSpec Millis(std::string_view name, std::string_view help) {
    return FlagSpec::Float(name, "MS", 0, kNoLimit, help).What("a time");
}

const FlagTable<ProxySettings>& Table() {
    // Built on the first call and shared by later ones.
    static const FlagTable<ProxySettings> table = {
        {FlagSpec::Text("--listen", "HOST:PORT", "where clients send (default 127.0.0.1:0, a free port)"),
         Address(&ProxySettings::listenHost, &ProxySettings::listenPort, false)},
        {FlagSpec::Text("--upstream", "HOST:PORT", "the server datagrams are relayed to"),
         Address(&ProxySettings::upstreamHost, &ProxySettings::upstreamPort, true)},
        {Share("--loss", "datagrams dropped, 0..1 (0)"), Fault(&FaultSettings::loss)},
        {Millis("--delay-ms", "one-way delay added both ways (0)"), Fault(&FaultSettings::delayMs)},
        {Millis("--jitter-ms", "the delay varies by up to this either way (0)"),
         Fault(&FaultSettings::jitterMs)},
        {Share("--duplicate", "datagrams sent twice, 0..1 (0)"), Fault(&FaultSettings::duplicate)},
        {Share("--reorder", "datagrams held back so later ones overtake them, 0..1 (0)"),
         Fault(&FaultSettings::reorder)},
        // Seeds up to 2^53, the whole numbers the table reads exactly.
        {FlagSpec::Int("--seed", "N", 0, 9007199254740991.0,
                       "the schedule's seed; the same seed gives the same faults (1)"),
         [](ProxySettings& s, const FlagValue& v, std::string&) {
             s.faults.seed = static_cast<uint64_t>(v.number);
             return true;
         }},
        {FlagSpec::Float("--duration", "SECONDS", 0, kNoLimit,
                         "stop after this long (0 = until SIGINT or SIGTERM)")
             .What("a time"),
         Into(&ProxySettings::durationSeconds)},
        {FlagSpec::Help(), [](ProxySettings&, const FlagValue&, std::string&) { return true; }},
    };
    return table;
}

}  // namespace

std::string ProxyUsage() {
    return "usage: udp-fault-proxy --upstream 127.0.0.1:PORT [flags]\n" + Table().Usage(23) +
           "Only 127.0.0.0/8 addresses are accepted. Prints event=proxy_started and, at the end,\n"
           "event=proxy_stats with the counts per direction.\n";
}

bool ParseProxyArgs(const std::vector<std::string>& args, ProxySettings& s, bool& help, std::string& error) {
    std::vector<std::string> seen;
    const bool read = Table().Parse(args, 0, s, error, {}, &seen);
    // Set before the early return below, so the caller's `help` is assigned on failure too.
    help = std::find(seen.begin(), seen.end(), "--help") != seen.end();
    if (!read || help) return read;
    // Looks for the flag itself, not a port value: `--loss 0.1` alone parses, then fails here.
    if (std::find(seen.begin(), seen.end(), "--upstream") == seen.end()) {
        error = "--upstream HOST:PORT is required";
        return false;
    }
    return true;
}

std::string StatsLine(const ProxyStats& st) {
    std::string line =
        "event=proxy_stats clients=" + std::to_string(st.clients) + " refused=" + std::to_string(st.refused);
    // Appends one direction's counts, each with a leading space and the side as prefix: side
    // "to_server" with 5 received adds " to_server_received=5".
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
