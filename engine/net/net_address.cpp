/*
 * Picks the addresses to bind and broadcast to, letting the environment override the caller, and
 * parses flags whose host must be loopback. No names are looked up: a host passes as the literal
 * localhost or as numeric IPv4 text.
 */
#include "engine/net/net_address.h"

#include <arpa/inet.h>

#include <cstdlib>

#include "engine/base/flag_table.h"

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
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
    return (ntohl(address.s_addr) >> 24) == 127;
}

bool ReadLoopbackAddress(std::string_view flag, const std::string& text, bool portRequired, std::string& host,
                         int& port, std::string& error) {
    const size_t colon = text.rfind(':');
    // With no colon, npos makes substr take the whole text. `host` is overwritten even when a
    // later check fails. The last colon splits, so "::1" yields host ":" and is refused as not
    // loopback.
    host = text.substr(0, colon);
    if (host.empty() || (portRequired && colon == std::string::npos)) {
        error = std::string(flag) + (portRequired ? " needs HOST:PORT" : " needs HOST[:PORT]") + ", got '" +
                text + "'";
        return false;
    }
    if (!IsLoopbackHost(host)) {
        error = std::string(flag) + ": '" + host + "' is not a loopback address (127.x.x.x or localhost)";
        return false;
    }
    if (colon == std::string::npos) return true;
    const FlagSpec portSpec = FlagSpec::Int(flag, "PORT", 1, 65535, "").What("a port");
    const std::string portText = text.substr(colon + 1);
    FlagValue value;
    if (ReadFlagValue(portSpec, portText, value) != FlagStatus::Ok) {
        error = FlagValueError(portSpec, portText);
        return false;
    }
    port = static_cast<int>(value.number);
    return true;
}

}  // namespace arena
