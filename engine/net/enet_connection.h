#pragma once
// The NetConnection of one ENet peer, shared by EnetServer and EnetClient (internal to engine/net).

#include "engine/net/net_traffic.h"
#include "engine/net/transport.h"

#include <enet/enet.h>

namespace arena {

class EnetConnection final : public NetConnection {
public:
    EnetConnection(ENetPeer* peer, size_t maxPacketSize);

    bool Send(NetChannel channel, std::span<const uint8_t> bytes) override;
    void Disconnect(DisconnectReason reason) override;
    bool IsConnected() const override { return open && !closing; }
    int RoundTripMs() const override { return static_cast<int>(peer->roundTripTime); }

    /// The reason to report for ENet's disconnect event carrying `data`.
    DisconnectReason ReasonFor(uint32_t data) const;

    ENetPeer* peer;
    bool open = false;       ///< ENet reported the connection established
    bool announced = false;  ///< onConnected was raised, so onDisconnected is owed
    bool closing = false;    ///< Disconnect was called here
    DisconnectReason localReason = DisconnectReason::None;
    enet_uint32 openedAt = 0;  ///< enet_time_get() when the connection was established
    size_t maxPacketSize;
    NetTraffic* traffic = nullptr;  ///< its host's totals
};

/// Moves the host's own byte totals into `traffic` and zeroes them, as ENet leaves to its user:
/// they are 32 bits wide and would wrap. Call after every service and flush, and before the host
/// is destroyed.
void DrainSocketTotals(ENetHost& host, NetTraffic& traffic);

/// "ip:port".
std::string EnetAddressText(const ENetAddress& address);

/// ENet's silence timeout for the peer, in seconds (at least 0.05).
void SetEnetTimeout(ENetPeer* peer, float seconds);

/// The longest ENet waits before repeating an unacknowledged reliable packet, in ms.
inline constexpr enet_uint32 MaxResendWaitFloorMs = 500;

/// Caps the wait before each of the peer's unacknowledged reliable packets is sent again at
/// max(MaxResendWaitFloorMs, twice its resend time). ENet doubles the wait on every loss without
/// a bound, so on a lossy link one unlucky packet holds the ordered stream for ten seconds and
/// more. Call before each flush.
void CapResendWait(ENetPeer& peer);

}  // namespace arena
