#pragma once
// The server end of the UDP transport over ENet.

#include "engine/net/net_traffic.h"
#include "engine/net/transport.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace arena {

/// ENet's most peers of one host (its ENET_PROTOCOL_MAXIMUM_PEER_ID).
inline constexpr int EnetMaxPeers = 4095;

struct EnetServerSettings {
    static constexpr int DefaultSpareSlots = 4;
    static constexpr int DefaultHandshakeSlots = 2048;

    std::string bindAddress;    ///< numeric IPv4; empty = every interface. ARENA_BIND_ADDRESS wins when set
    uint16_t port = 7770;       ///< UDP port; 0 binds any free port (see EnetServer::Port)
    int maxConnections = 8;     ///< connections beyond are refused with DisconnectReason::ServerFull
    int spareSlots = DefaultSpareSlots;  ///< extra ENet peers, so refused clients hear why instead of timing out
    float timeoutSeconds = 10;  ///< seconds of silence after which a connection ends as Timeout
    /// Extra ENet peers for handshakes in progress, so that connects which never complete (a
    /// flood of half-open ones) do not take the players' slots. When the free slots run low, the
    /// half-open peers heard from longest ago are dropped to make room.
    int handshakeSlots = DefaultHandshakeSlots;
    /// Seconds a half-open peer (its connect answered, the answer not acknowledged) may stay
    /// silent before it is dropped. A client whose acknowledgement was lost goes on sending and
    /// keeps its peer while ENet repeats the answer.
    float handshakeTimeoutSeconds = 2;
    size_t maxPacketSize = MaxNetPacketSize;  ///< bytes; bigger packets are neither sent nor accepted
    /// Seconds of real time one Poll may spend reading the socket. A flood of garbage is read
    /// and thrown away within it; what is left waits for the next Poll.
    double pollBudgetSeconds = 0.008;
    /// Bytes of the socket's receive buffer, so a frame's worth of flood does not crowd out
    /// real clients before Poll reads it (the system may cap it; net.core.rmem_max on Linux).
    int receiveBufferBytes = 8 << 20;
};

/// Accepts ENet clients on two channels (NetChannel). Call Poll() once a frame to raise the
/// events, and Flush() after the frame's sends.
class EnetServer {
public:
    /// The most connections a server with the default spare slots can take.
    static constexpr int MaxConnectionLimit = EnetMaxPeers - EnetServerSettings::DefaultSpareSlots;

    TransportEvents events;

    EnetServer();
    ~EnetServer();
    EnetServer(const EnetServer&) = delete;
    EnetServer& operator=(const EnetServer&) = delete;

    /// Binds and listens; false with a log line when the address is bad or the port is taken.
    [[nodiscard]] bool Start(const EnetServerSettings& settings);
    /// Tells every client `reason` and drops all connections, without onDisconnected: the caller
    /// is the one ending them. With `drainSeconds` > 0 the stop waits (up to that long) until
    /// every client has acknowledged what was queued for it and the stop itself; otherwise, and
    /// inside an event, the stop goes out once and the connections end at once. Allowed inside
    /// an event.
    void Stop(DisconnectReason reason = DisconnectReason::ServerStopped, float drainSeconds = 0);
    bool IsRunning() const;

    /// The bound port (the real one when started with port 0); 0 when not running.
    uint16_t Port() const;
    /// The bound address as "ip"; "0.0.0.0" for every interface.
    std::string BoundAddress() const;
    /// The UDP socket's descriptor, for a caller that sleeps until a datagram arrives; -1 when
    /// not running.
    int SocketHandle() const;

    /// Takes effect for the next connection; a host with its own local client counts that one itself.
    void SetMaxConnections(int count);
    int MaxConnections() const;
    /// Open connections (announced and not closing).
    int ConnectionCount() const;
    /// The connection with this id while it exists, else null.
    NetConnection* Find(NetConnectionId id) const;

    /// Reads the socket until it is empty (or the poll budget is spent) and raises the events of
    /// everything received.
    void Poll();
    /// Sends what has been queued.
    void Flush();

    /// What went in and out over this server's life, and the connections that ended, by reason.
    const NetTraffic& Traffic() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace arena
