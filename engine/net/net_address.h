#pragma once
// Addresses the environment may force: everything a machine runs can be kept on one network.

#include <string>
#include <string_view>

namespace arena {

/// The address servers bind: ARENA_BIND_ADDRESS when set and not empty, else `given`
/// (empty or "0.0.0.0" meaning every interface).
std::string ResolveBindAddress(std::string_view given);

/// Where LAN broadcasts go: ARENA_LAN_BROADCAST_ADDRESS when set and not empty, else `given`.
std::string ResolveBroadcastAddress(std::string_view given);

/// True for "localhost" or a numeric IPv4 address on this machine's loopback network (127.x.x.x):
/// the only places the client programs join.
bool IsLoopbackHost(const std::string& host);

/// A flag's HOST:PORT (HOST[:PORT] unless `portRequired`; port 1-65535) on a loopback host. False
/// with `error` naming `flag` for a missing host or port, another network or a bad port; `port`
/// is left alone when none is given.
bool ReadLoopbackAddress(std::string_view flag, const std::string& text, bool portRequired, std::string& host,
                         int& port, std::string& error);

}  // namespace arena
