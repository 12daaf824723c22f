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

}  // namespace arena
