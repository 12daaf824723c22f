#pragma once
// Sends LAN discovery broadcasts; the discovery component owns one and decides when to send.

#include "engine/net/lan_broadcast_packet.h"

#include <netinet/in.h>

#include <string>
#include <string_view>

namespace arena {

class LanBroadcaster {
public:
    LanBroadcaster() = default;
    ~LanBroadcaster();
    LanBroadcaster(const LanBroadcaster&) = delete;
    LanBroadcaster& operator=(const LanBroadcaster&) = delete;

    /// Opens a broadcast socket towards settings.address (or ARENA_LAN_BROADCAST_ADDRESS) and
    /// settings.port; false with a log line when the address is not numeric IPv4 or the socket fails.
    [[nodiscard]] bool Open(const LanBroadcastSettings& settings);
    void Close();
    bool IsOpen() const { return socket >= 0; }
    /// "ip:port" broadcasts go to.
    const std::string& Destination() const { return destination; }

    /// Sends one broadcast with this data; false when the data is over
    /// LanBroadcastPacket::MaxDataLength or the send fails (logged once until one succeeds).
    bool Broadcast(std::string_view data);

private:
    int socket = -1;
    LanBroadcastSettings settings;
    std::string destination;
    sockaddr_in destinationAddress{};
    NetWriter writer;
    bool sendFailing = false;
};

}  // namespace arena
