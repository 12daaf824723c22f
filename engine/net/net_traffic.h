#pragma once
// NetTraffic: running totals of one ENet host (a server, or a client), for operators (the
// server's metrics endpoint and stats line) and traffic counts (a client's --traffic report).
// Kept on the main thread by the transport and the manager; readers copy them once a frame.

#include "engine/net/transport.h"

#include <array>
#include <cstdint>

namespace arena {

struct NetTraffic {
    /// One slot per DisconnectReason code up to ReadyTimeout; the game's codes share the last.
    static constexpr size_t ReasonSlots = static_cast<size_t>(DisconnectReason::ReadyTimeout) + 2;

    uint64_t bytesIn = 0;
    uint64_t messagesIn = 0;  ///< packets received (a server's: from clients)
    uint64_t bytesOut = 0;
    uint64_t messagesOut = 0;  ///< packets queued (a server's: to clients)
    /// UDP payload the socket sent and received as ENet counts it: its framing, acknowledgements
    /// and pings included, so never below bytesOut / bytesIn.
    uint64_t socketBytesOut = 0;
    uint64_t socketBytesIn = 0;
    // A server's alone (a client's stay 0):
    uint64_t refusedPoses = 0;  ///< owner poses refused by their NetTransform's bound, every connection
    /// Connections that ended (refused ones included), by why; a server's own stop is not counted.
    std::array<uint64_t, ReasonSlots> dropped{};
    /// Half-open peers (a connect whose handshake never completed) dropped, timed out or pushed
    /// out by newer ones; they never were connections.
    uint64_t handshakesDropped = 0;
    int handshakesPending = 0;  ///< half-open peers now (a gauge, not a total)

    static size_t ReasonSlot(DisconnectReason reason) {
        const auto code = static_cast<size_t>(reason);
        return code < ReasonSlots - 1 ? code : ReasonSlots - 1;
    }
    void CountDrop(DisconnectReason reason) { ++dropped[ReasonSlot(reason)]; }
};

}  // namespace arena
