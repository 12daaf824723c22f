#pragma once
// The in-memory transport between a host's server and its own client.

#include "engine/net/transport.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace arena {

/// Two connected ends in one process. What one end sends is delivered to the other at the next
/// Poll(), in send order across both channels (nothing is lost). The first Poll() raises
/// onConnected on both sides (server first); Disconnect on either end raises onDisconnected on
/// both at a later Poll(), after the data that end sent before it.
class LocalConnectionPair {
public:
    /// Events of the server side (fed by what the client end sends); usually the same handlers
    /// as the network server's.
    TransportEvents serverEvents;
    /// Events of the client side.
    TransportEvents clientEvents;

    LocalConnectionPair();
    ~LocalConnectionPair();
    LocalConnectionPair(const LocalConnectionPair&) = delete;
    LocalConnectionPair& operator=(const LocalConnectionPair&) = delete;

    /// The server's connection to the host's own client.
    NetConnection& ServerSide();
    /// The client's connection to the server.
    NetConnection& ClientSide();
    /// False once either end has called Disconnect.
    bool IsOpen() const;

    /// Delivers what was queued before the call; what the events send goes out at the next Poll.
    void Poll();

private:
    class End;
    struct Item;
    void Deliver(End& to, uint64_t upTo);

    std::unique_ptr<End> server;
    std::unique_ptr<End> client;
    uint64_t nextSequence = 0;
    bool closed = false;
    bool polling = false;
};

}  // namespace arena
