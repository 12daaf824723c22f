#pragma once
// NetTraffic: running totals of one server, for operators (the server's metrics endpoint).
// Kept on the main thread by the transport and the manager; readers copy them once a frame.

#include "engine/net/transport.h"

#include <array>
#include <cstdint>

namespace arena {

struct NetTraffic {
    /// One slot per DisconnectReason code up to ReadyTimeout; the game's codes share the last.
    static constexpr size_t ReasonSlots = static_cast<size_t>(DisconnectReason::ReadyTimeout) + 2;

    uint64_t bytesIn = 0;
    uint64_t messagesIn = 0;   ///< packets received from clients
    uint64_t bytesOut = 0;
    uint64_t messagesOut = 0;  ///< packets queued to clients
    uint64_t refusedPoses = 0;  ///< owner poses refused by their NetTransform's bound, every connection
    /// Connections that ended (refused ones included), by why; a server's own stop is not counted.
    std::array<uint64_t, ReasonSlots> dropped{};

    static size_t ReasonSlot(DisconnectReason reason) {
        const auto code = static_cast<size_t>(reason);
        return code < ReasonSlots - 1 ? code : ReasonSlots - 1;
    }
    void CountDrop(DisconnectReason reason) { ++dropped[ReasonSlot(reason)]; }
};

}  // namespace arena
