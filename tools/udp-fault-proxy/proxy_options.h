#pragma once
// The udp-fault-proxy command line, read into ProxySettings.

#include <string>
#include <vector>

#include "tools/udp-fault-proxy/udp_fault_proxy.h"

namespace arena::tools {

/// The flags and what they mean, for --help.
std::string ProxyUsage();

/// Reads `args` (without the program name). False with `error` naming the flag on an unknown flag,
/// a missing or malformed value, a share outside 0..1 or a negative time. `help` is set by --help
/// (then nothing is required).
bool ParseProxyArgs(const std::vector<std::string>& args, ProxySettings& settings, bool& help,
                    std::string& error);

/// One line with every count: "event=proxy_stats clients=.. to_server_received=.. ...".
std::string StatsLine(const ProxyStats& stats);

}  // namespace arena::tools
