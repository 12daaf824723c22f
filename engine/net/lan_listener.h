#pragma once
// Receives LAN discovery broadcasts; the discovery component owns one and polls it each frame.

#include "engine/net/lan_broadcast_packet.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace arena {

/// One broadcast heard from another process.
struct LanBroadcast {
    std::string fromAddress;  ///< sender's IPv4 address, "192.168.1.20"
    uint16_t fromPort = 0;    ///< sender's UDP port (not the game port, which is in the data)
    uint16_t subVersion = 0;
    std::string data;
};

/// Listens on a UDP port for broadcasts of one key and version. Several listeners (and
/// processes) may share the port; each gets every broadcast.
class LanListener {
public:
    LanListener() = default;
    ~LanListener();
    LanListener(const LanListener&) = delete;
    LanListener& operator=(const LanListener&) = delete;

    /// Binds settings.port on every interface (0 = a free port, see Port()); false with a log
    /// line when the port cannot be bound.
    [[nodiscard]] bool Open(const LanBroadcastSettings& settings);
    void Close();
    bool IsOpen() const { return socket >= 0; }
    uint16_t Port() const { return port; }

    /// Every broadcast of our key and version received since the last call, oldest first; never
    /// blocks. Other datagrams are dropped, with at most one log line per sender address.
    std::vector<LanBroadcast> Poll();

private:
    void Ignore(const std::string& sender, const char* why);

    int socket = -1;
    uint16_t port = 0;
    LanBroadcastSettings settings;
    std::unordered_set<std::string> loggedSenders;
};

}  // namespace arena
