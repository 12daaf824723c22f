/*
 * Chooses network addresses, letting a non-empty environment variable override the caller's value,
 * and recognises loopback hosts.
 */
#include "engine/net/net_address.h"

#include <arpa/inet.h>

#include <cstdlib>

namespace arena {
namespace {

std::string FromEnvironment(const char* name, std::string_view fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

}  // namespace

std::string ResolveBindAddress(std::string_view given) {
    return FromEnvironment("ARENA_BIND_ADDRESS", given);
}

std::string ResolveBroadcastAddress(std::string_view given) {
    return FromEnvironment("ARENA_LAN_BROADCAST_ADDRESS", given);
}

bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost") return true;
    in_addr address{};
    // Names are not looked up: anything but a dotted IPv4 address, such as "::1", gives false.
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
    return (ntohl(address.s_addr) >> 24) == 127;
}

}  // namespace arena
