/*
 * Numbers each connection as it is constructed and turns disconnect reasons into short text;
 * sending and closing are left to the subclasses.
 */
#include "engine/net/transport.h"

namespace arena {
namespace {

NetConnectionId NextConnectionId() {
    // Shared by all transports in the process. The increment comes before the return, so the first
    // id is 1, the next 2.
    static NetConnectionId next = 0;
    return ++next;
}

}  // namespace

std::string DisconnectReasonText(DisconnectReason reason) {
    switch (reason) {
        case DisconnectReason::None:
            return "no reason";
        case DisconnectReason::Closed:
            return "closed";
        case DisconnectReason::Timeout:
            return "timed out";
        case DisconnectReason::ConnectFailed:
            return "could not connect";
        case DisconnectReason::ServerFull:
            return "server full";
        case DisconnectReason::BadMessage:
            return "bad message";
        case DisconnectReason::ServerStopped:
            return "server stopped";
        case DisconnectReason::ReadyTimeout:
            return "not ready in time";
        case DisconnectReason::ServerBusy:
            return "server busy";
        case DisconnectReason::Kicked:
            return "kicked";
        case DisconnectReason::Idle:
            return "idle";
        case DisconnectReason::Banned:
            return "banned";
    }
    // The switch has no default, so codes without a case, such as the game's own, end here: 100
    // reads "reason 100".
    return "reason " + std::to_string(static_cast<uint32_t>(reason));
}

NetConnection::NetConnection(std::string address) : id(NextConnectionId()), address(std::move(address)) {}

NetConnection::~NetConnection() = default;

}  // namespace arena
