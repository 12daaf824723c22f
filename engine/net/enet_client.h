#pragma once
// The client end of the UDP transport over ENet: one connection to one server.

#include "engine/net/net_traffic.h"
#include "engine/net/transport.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace arena {

struct EnetClientSettings {
    float connectTimeoutSeconds = 5;  ///< an unanswered connect ends as ConnectFailed after this
    float timeoutSeconds = 10;        ///< seconds of silence after which the connection ends as Timeout
    size_t maxPacketSize = MaxNetPacketSize;  ///< bytes; bigger packets are neither sent nor accepted
};

/// Connects to an EnetServer. Call Poll() once a frame to raise the events, and Flush() after the
/// frame's sends. A refused client gets onConnected and then onDisconnected with the server's
/// reason (ServerFull), because ENet opens the connection before the server can look at it.
class EnetClient {
public:
    TransportEvents events;

    EnetClient();
    ~EnetClient();
    EnetClient(const EnetClient&) = delete;
    EnetClient& operator=(const EnetClient&) = delete;

    /// Starts connecting to address (IPv4 or host name) and port; the outcome arrives as
    /// events. False with a log line when already connecting or the address does not resolve.
    [[nodiscard]] bool Connect(std::string_view address, uint16_t port,
                               const EnetClientSettings& settings = {});
    /// Closes at once: the server is told, and no onDisconnected is raised (the caller is the
    /// one ending it). Allowed inside an event. Use Connection()->Disconnect for a graceful close.
    void Stop();

    /// The connection from Connect() until its onDisconnected is raised, else null.
    NetConnection* Connection() const;
    bool IsConnected() const;
    /// What went in and out over this client's life, every connection of it together.
    const NetTraffic& Traffic() const;

    void Poll();
    void Flush();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace arena
