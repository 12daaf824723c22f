#include "engine/net/enet_connection.h"

#include "engine/base/log.h"

#include <enet/time.h>

#include <algorithm>

namespace arena {

EnetConnection::EnetConnection(ENetPeer* peer, size_t maxPacketSize)
    : NetConnection(EnetAddressText(peer->address)), peer(peer), maxPacketSize(maxPacketSize) {}

bool EnetConnection::Send(NetChannel channel, std::span<const uint8_t> bytes) {
    if (!IsConnected()) return false;
    if (bytes.size() > maxPacketSize) {
        Log::Error("[Net] packet of {} bytes to {} is over the limit of {} bytes; not sent", bytes.size(),
                   Address(), maxPacketSize);
        return false;
    }
    const enet_uint32 flags = channel == NetChannel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (packet == nullptr) return false;
    if (enet_peer_send(peer, static_cast<enet_uint8>(channel), packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    if (traffic != nullptr) {
        ++traffic->messagesOut;
        traffic->bytesOut += bytes.size();
    }
    return true;
}

void EnetConnection::Disconnect(DisconnectReason reason) {
    if (closing) return;
    closing = true;
    // A code of 0 on the wire reads as a timeout at the other end, so a reason is always sent.
    localReason = reason == DisconnectReason::None ? DisconnectReason::Closed : reason;
    // A peer that is still connecting is reset at once; its owner notices and reports it.
    enet_peer_disconnect(peer, static_cast<enet_uint32>(localReason));
}

DisconnectReason EnetConnection::ReasonFor(uint32_t data) const {
    if (closing) return localReason;
    if (!open) return DisconnectReason::ConnectFailed;
    // ENet reports its own timeouts with data 0, and this layer never sends 0.
    return data == 0 ? DisconnectReason::Timeout : static_cast<DisconnectReason>(data);
}

std::string EnetAddressText(const ENetAddress& address) {
    char ip[64] = "?";
    enet_address_get_host_ip(&address, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(address.port);
}

void SetEnetTimeout(ENetPeer* peer, float seconds) {
    const auto ms = static_cast<enet_uint32>(std::max(seconds, 0.05f) * 1000);
    enet_peer_timeout(peer, 0, ms, ms);
    // Pings keep a quiet connection measured; they must come more often than the timeout.
    enet_peer_ping_interval(
        peer, std::min<enet_uint32>(ENET_PEER_PING_INTERVAL, std::max<enet_uint32>(ms / 4, 10)));
}

void CapResendWait(ENetPeer& peer) {
    if (enet_list_empty(&peer.sentReliableCommands)) return;
    const enet_uint32 cap =
        std::max(MaxResendWaitFloorMs, 2 * (peer.roundTripTime + 4 * peer.roundTripTimeVariance));
    for (ENetListIterator at = enet_list_begin(&peer.sentReliableCommands);
         at != enet_list_end(&peer.sentReliableCommands); at = enet_list_next(at)) {
        auto* command = reinterpret_cast<ENetOutgoingCommand*>(at);
        command->roundTripTimeout = std::min(command->roundTripTimeout, cap);
    }
    // ENet looks at the peer again when the first packet's wait is over.
    const auto* first =
        reinterpret_cast<const ENetOutgoingCommand*>(enet_list_front(&peer.sentReliableCommands));
    const enet_uint32 due = first->sentTime + first->roundTripTimeout;
    if (ENET_TIME_LESS(due, peer.nextTimeout)) peer.nextTimeout = due;
}

void DrainSocketTotals(ENetHost& host, NetTraffic& traffic) {
    traffic.socketBytesOut += host.totalSentData;
    traffic.socketBytesIn += host.totalReceivedData;
    host.totalSentData = 0;
    host.totalReceivedData = 0;
}

}  // namespace arena
