#include "engine/net/enet_server.h"

#include "engine/base/log.h"
#include "engine/net/enet_connection.h"
#include "engine/net/enet_library.h"
#include "engine/net/net_address.h"

#include <enet/time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace arena {
namespace {

// The header repeats ENet's number so that its users need not include enet.h; the build stops here
// if the two ever differ.
static_assert(EnetMaxPeers == ENET_PROTOCOL_MAXIMUM_PEER_ID);

// A flood must not hold the frame; what is left waits for the next poll.
constexpr int MaxEventsPerPoll = 4096;

// Asks with a timeout of 0, so it never waits. A failed wait counts as no data, which ends Poll's
// loop instead of keeping it spinning.
bool SocketHasData(ENetSocket socket) {
    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
    return enet_socket_wait(socket, &condition, 0) == 0 && (condition & ENET_SOCKET_WAIT_RECEIVE) != 0;
}

enet_uint32 Milliseconds(float seconds) {
    return static_cast<enet_uint32>(std::max(seconds, 0.05f) * 1000);
}

// A half-open peer: ENet took its connect and answered, and the answer's acknowledgement has not
// come. Such a peer is no connection yet, and nothing of it reaches this layer.
bool IsHalfOpen(const ENetPeer& peer) {
    return peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT;
}

// A peer still to be told or to answer the stop.
bool IsLeaving(const ENetPeer& peer) {
    return peer.state != ENET_PEER_STATE_DISCONNECTED && peer.state != ENET_PEER_STATE_ZOMBIE;
}

}  // namespace

struct EnetServer::Impl {
    // What is known of the half-open peer in one slot of ENet's table.
    struct Handshake {
        bool tracked = false;
        enet_uint32 connectId = 0;  ///< tells a new handshake in the slot from the last one
        enet_uint32 heardAt = 0;    ///< enet_time_get() of its connect or its latest datagram
    };

    EnetServer& owner;
    EnetLibraryUse library;
    EnetServerSettings settings;
    ENetHost* host = nullptr;
    std::vector<Handshake> handshakes;  ///< by peer slot
    std::vector<size_t> halfOpen;       ///< slots, refilled by each ExpireHandshakes
    uint64_t timedOutUnlogged = 0;      ///< half-open peers dropped since the last warning
    uint64_t pushedOutUnlogged = 0;
    bool warnedHandshakes = false;
    enet_uint32 handshakesWarnedAt = 0;
    std::unordered_map<NetConnectionId, std::unique_ptr<EnetConnection>> connections;
    // Connections dropped by Stop() during an event live until the event has returned.
    std::vector<std::unique_ptr<EnetConnection>> dropped;
    // True while Poll runs: it turns a nested Poll away and tells Stop() to leave the freeing to
    // the outer one.
    bool polling = false;
    // Set from a Stop() inside an event until DestroyHost; in between the host still exists, but
    // IsRunning() is already false.
    bool stopRequested = false;
    NetTraffic traffic;

    /// The server whose host is being serviced on this thread, for NoteDatagram.
    static thread_local Impl* servicing;

    explicit Impl(EnetServer& owner) : owner(owner) {}

    // Refused and closing connections stay in the map until ENet reports their end, so the map's
    // size would count too many.
    int OpenCount() const {
        int count = 0;
        for (const auto& [id, c] : connections) count += c->announced && !c->closing ? 1 : 0;
        return count;
    }

    void OnConnect(ENetPeer* peer) {
        auto owned = std::make_unique<EnetConnection>(peer, settings.maxPacketSize);
        EnetConnection& connection = *owned;
        connection.traffic = &traffic;
        connection.open = true;
        connection.openedAt = enet_time_get();
        peer->data = &connection;
        SetEnetTimeout(peer, settings.timeoutSeconds);
        connections.emplace(connection.Id(), std::move(owned));
        // The newcomer is in the map but not announced yet, so it is not counted: with a limit of
        // 8, seven open connections let it in and eight refuse it.
        if (OpenCount() >= settings.maxConnections) {
            Log::Warning("[EnetServer] refused {}: server full ({} connections)", connection.Address(),
                         settings.maxConnections);
            connection.Disconnect(DisconnectReason::ServerFull);
            return;
        }
        // Set before the callback, so that Find() and ConnectionCount() already include the
        // connection when the handler asks.
        connection.announced = true;
        Log::Info("[EnetServer] connection {} from {}", connection.Id(), connection.Address());
        if (owner.events.onConnected) owner.events.onConnected(connection);
    }

    void OnReceive(const ENetEvent& event) {
        auto* connection = static_cast<EnetConnection*>(event.peer->data);
        // Packets of a refused or closing connection can still arrive; they are dropped before
        // they reach the traffic counts or the owner.
        if (connection == nullptr || !connection->announced || connection->closing) return;
        ++traffic.messagesIn;
        traffic.bytesIn += event.packet->dataLength;
        if (event.packet->dataLength > settings.maxPacketSize) {
            Log::Warning(
                "[EnetServer] connection {} ({}) sent {} bytes, over the packet limit; disconnecting",
                connection->Id(), connection->Address(), event.packet->dataLength);
            connection->Disconnect(DisconnectReason::BadMessage);
            return;
        }
        // The host was created with NetChannelCount channels, so ENet delivers only ids below
        // that.
        const auto channel = static_cast<NetChannel>(event.channelID);
        // The span points into ENet's packet, which Poll destroys right after this returns; a
        // handler that needs the bytes later must copy them.
        if (owner.events.onReceived)
            owner.events.onReceived(*connection, channel, {event.packet->data, event.packet->dataLength});
    }

    void OnDisconnect(const ENetEvent& event) {
        auto* connection = static_cast<EnetConnection*>(event.peer->data);
        event.peer->data = nullptr;
        if (connection == nullptr) return;
        const NetConnectionId id = connection->Id();
        const DisconnectReason reason = connection->ReasonFor(event.data);
        // Detached before the callback: the handler gets a connection that still has its id and
        // address but whose IsConnected() is false.
        connection->peer = nullptr;
        connection->open = false;
        // Counted for refused connections too, although the owner hears nothing of those.
        traffic.CountDrop(reason);
        if (connection->announced) {
            Log::Info("[EnetServer] connection {} ({}) ended: {}", id, connection->Address(),
                      DisconnectReasonText(reason));
            if (owner.events.onDisconnected) owner.events.onDisconnected(*connection, reason);
        }
        // If the handler called Stop(), the map is already empty and the connection waits in
        // `dropped`, so this erases nothing.
        connections.erase(id);
    }

    // ENet notices a dead peer only when a resend comes due, and its resend waits double, so on
    // its own it lets go well after the timeout. Silence is measured here instead: the last
    // acknowledgement the peer sent (a live peer acknowledges the server's pings and updates).
    void DropSilentPeers() {
        const enet_uint32 now = enet_time_get();
        // In milliseconds: 10 s gives 10000, and settings under 0.05 s are raised to 50, the same
        // floor as SetEnetTimeout.
        const auto limit = static_cast<enet_uint32>(std::max(settings.timeoutSeconds, 0.05f) * 1000);
        // Ids are collected first because the second loop erases from the map and runs handlers
        // that may empty it, either of which would break an iteration in progress.
        std::vector<NetConnectionId> silent;
        for (const auto& [id, c] : connections) {
            // Peers in the middle of connecting or disconnecting are left to ENet, which reports
            // their end itself.
            if (c->peer == nullptr || !c->open || c->peer->state != ENET_PEER_STATE_CONNECTED) continue;
            // The shorter of the two counts, so a new connection gets the full limit even if its
            // peer's receive time is old: opened 300 ms ago and last heard 12000 ms ago gives 300.
            const enet_uint32 quiet = std::min(ENET_TIME_DIFFERENCE(now, c->peer->lastReceiveTime),
                                               ENET_TIME_DIFFERENCE(now, c->openedAt));
            if (quiet >= limit) silent.push_back(id);
        }
        for (const NetConnectionId id : silent) {
            if (stopRequested) return;  // an event handler stopped the server
            const auto found = connections.find(id);
            if (found == connections.end()) continue;
            EnetConnection& connection = *found->second;
            ENetPeer* peer = connection.peer;
            peer->data = nullptr;
            // Nothing is sent, as for ENet's own timeout: a peer alive behind a link that came back
            // finds the slot gone and times out at its end.
            enet_peer_reset(peer);
            // The reset raises no ENet event, so OnDisconnect will not run for this peer and the
            // owner has to be told here.
            connection.peer = nullptr;
            connection.open = false;
            if (connection.announced) {
                Log::Info("[EnetServer] connection {} ({}) ended: silent for {:.1f} s", id,
                          connection.Address(), settings.timeoutSeconds);
                if (owner.events.onDisconnected)
                    owner.events.onDisconnected(connection, DisconnectReason::Timeout);
            }
            connections.erase(id);
        }
    }

    // Called by ENet for every datagram before it reads it. A half-open peer's client is still at
    // it when it repeats its connect (the answer was lost) or sends to the peer (it took the answer
    // for a connection and the acknowledgement was lost): such a handshake is not timed out while
    // ENet repeats the answer.
    static int NoteDatagram(ENetHost* host, ENetEvent*) {
        Impl* self = servicing;
        if (self == nullptr || self->host != host || host->receivedDataLength < 2) return 0;
        const auto* data = static_cast<const uint8_t*>(host->receivedData);
        const auto word = static_cast<uint16_t>(data[0] << 8 | data[1]);
        const size_t slot = word & ENET_PROTOCOL_MAXIMUM_PEER_ID;
        if (slot == ENET_PROTOCOL_MAXIMUM_PEER_ID) {
            self->NoteRepeatedConnect(word, data, host->receivedDataLength, host->receivedAddress);
            return 0;
        }
        if (slot < host->peerCount && FromPeer(host->peers[slot], host->receivedAddress)) self->Heard(slot);
        return 0;
    }

    static bool FromPeer(const ENetPeer& peer, const ENetAddress& from) {
        return IsHalfOpen(peer) && peer.address.host == from.host && peer.address.port == from.port;
    }

    void Heard(size_t slot) {
        Handshake& h = handshakes[slot];
        if (h.tracked && h.connectId == host->peers[slot].connectID) h.heardAt = enet_time_get();
    }

    void NoteRepeatedConnect(uint16_t word, const uint8_t* data, size_t length, const ENetAddress& from) {
        if ((word & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0) return;
        const size_t at = (word & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? sizeof(ENetProtocolHeader) : 2;
        if (length < at + sizeof(ENetProtocolConnect) ||
            (data[at] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
            return;
        enet_uint32 connectId = 0;  // compared as ENet keeps it, in the datagram's byte order
        std::memcpy(&connectId, data + at + offsetof(ENetProtocolConnect, connectID), sizeof connectId);
        for (const size_t slot : halfOpen)
            if (FromPeer(host->peers[slot], from) && host->peers[slot].connectID == connectId) Heard(slot);
    }

    // Drops the half-open peers silent for the handshake timeout, then, while fewer slots than the
    // reserve are free, the ones heard from longest ago: a flood of connects that never complete
    // holds a slot for seconds at most, and a real client's connect always finds one.
    void ExpireHandshakes() {
        const enet_uint32 now = enet_time_get();
        const enet_uint32 limit = Milliseconds(settings.handshakeTimeoutSeconds);
        size_t freeSlots = 0;
        halfOpen.clear();
        for (size_t slot = 0; slot < host->peerCount; ++slot) {
            ENetPeer& peer = host->peers[slot];
            Handshake& h = handshakes[slot];
            if (!IsHalfOpen(peer)) {
                h.tracked = false;
                freeSlots += peer.state == ENET_PEER_STATE_DISCONNECTED ? 1 : 0;
                continue;
            }
            if (!h.tracked || h.connectId != peer.connectID) h = {true, peer.connectID, now};
            if (ENET_TIME_DIFFERENCE(now, h.heardAt) >= limit) {
                DropHalfOpen(slot);
                ++timedOutUnlogged;
                ++freeSlots;
                continue;
            }
            halfOpen.push_back(slot);
        }
        const size_t reserve = ReserveSlots();
        if (freeSlots < reserve && !halfOpen.empty()) {
            std::sort(halfOpen.begin(), halfOpen.end(), [&](size_t a, size_t b) {
                return ENET_TIME_LESS(handshakes[a].heardAt, handshakes[b].heardAt);
            });
            size_t pushed = 0;
            for (; pushed < halfOpen.size() && freeSlots < reserve; ++pushed, ++freeSlots)
                DropHalfOpen(halfOpen[pushed]);
            pushedOutUnlogged += pushed;
            halfOpen.erase(halfOpen.begin(), halfOpen.begin() + static_cast<std::ptrdiff_t>(pushed));
        }
        traffic.handshakesPending = static_cast<int>(halfOpen.size());
        WarnOfDroppedHandshakes(now);
    }

    void DropHalfOpen(size_t slot) {
        ENetPeer& peer = host->peers[slot];
        // Nothing is sent: a flood must not draw datagrams out of the server.
        enet_peer_reset(&peer);
        handshakes[slot].tracked = false;
        ++traffic.handshakesDropped;
    }

    // Free slots kept for new connects: more than a frame's worth of a flood's connects.
    size_t ReserveSlots() const {
        return static_cast<size_t>(std::max({settings.spareSlots, 1, settings.handshakeSlots / 8}));
    }

    // One line a second at most, however many come.
    void WarnOfDroppedHandshakes(enet_uint32 now) {
        if (timedOutUnlogged + pushedOutUnlogged == 0) return;
        if (warnedHandshakes && ENET_TIME_DIFFERENCE(now, handshakesWarnedAt) < 1000) return;
        Log::Warning(
            "[EnetServer] dropped {} half-open connects: {} silent for {:.1f} s without completing the "
            "handshake, {} pushed out by newer ones; {} still half-open",
            timedOutUnlogged + pushedOutUnlogged, timedOutUnlogged, settings.handshakeTimeoutSeconds,
            pushedOutUnlogged, halfOpen.size());
        timedOutUnlogged = pushedOutUnlogged = 0;
        warnedHandshakes = true;
        handshakesWarnedAt = now;
    }

    // Serves the host until every peer has acknowledged its disconnect (queued messages go first)
    // or `seconds` have passed; whoever is left is told once more, unacknowledged.
    void Drain(enet_uint32 code, float seconds) {
        for (size_t slot = 0; slot < host->peerCount; ++slot)
            if (IsHalfOpen(host->peers[slot])) DropHalfOpen(slot);
        const enet_uint32 start = enet_time_get();
        const enet_uint32 limit = Milliseconds(seconds);
        size_t told = 0;
        for (size_t slot = 0; slot < host->peerCount; ++slot) told += IsLeaving(host->peers[slot]) ? 1 : 0;
        size_t left = told;
        ENetEvent event;
        while (left > 0 && ENET_TIME_DIFFERENCE(enet_time_get(), start) < limit) {
            for (size_t slot = 0; slot < host->peerCount; ++slot)
                if (IsLeaving(host->peers[slot])) CapResendWait(host->peers[slot]);
            const int result = enet_host_service(host, &event, 10);
            if (result < 0) break;
            if (result > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            // A handshake that completes now is told at once.
            if (result > 0 && event.type == ENET_EVENT_TYPE_CONNECT) enet_peer_disconnect(event.peer, code);
            left = 0;
            for (size_t slot = 0; slot < host->peerCount; ++slot)
                left += IsLeaving(host->peers[slot]) ? 1 : 0;
        }
        for (size_t slot = 0; slot < host->peerCount; ++slot)
            if (IsLeaving(host->peers[slot])) enet_peer_disconnect_now(&host->peers[slot], code);
        const double took = ENET_TIME_DIFFERENCE(enet_time_get(), start) / 1000.0;
        if (told == 0) return;
        if (left == 0)
            Log::Info("[EnetServer] every client ({}) acknowledged the stop in {:.2f} s", told, took);
        else
            Log::Warning(
                "[EnetServer] {} of {} clients did not acknowledge the stop within {:.1f} s; dropped", left,
                told, seconds);
    }

    void DestroyHost() {
        if (host != nullptr) {
            // The farewells sent by Stop() are still in the host's own counters, which vanish with
            // it.
            DrainSocketTotals(*host, traffic);
            enet_host_destroy(host);
        }
        host = nullptr;
        stopRequested = false;
    }
};

thread_local EnetServer::Impl* EnetServer::Impl::servicing = nullptr;

EnetServer::EnetServer() : impl(std::make_unique<Impl>(*this)) {}

// Must not run inside one of this server's events: Stop() would leave the host to a Poll whose
// Impl is about to be freed.
EnetServer::~EnetServer() {
    Stop();
}

bool EnetServer::Start(const EnetServerSettings& settings) {
    if (impl->host != nullptr) {
        // A Stop() inside an event frees the host only when Poll returns.
        Log::Warning("[EnetServer] already running (or stopping) on port {}", impl->host->address.port);
        return false;
    }
    if (!impl->library.Ok()) return false;
    impl->settings = settings;
    const std::string bindAddress = ResolveBindAddress(settings.bindAddress);
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = settings.port;
    if (!bindAddress.empty() && enet_address_set_host_ip(&address, bindAddress.c_str()) != 0) {
        Log::Error("[EnetServer] bind address '{}' is not a numeric IPv4 address", bindAddress);
        return false;
    }
    const int maxConnections = std::max(settings.maxConnections, 0);
    // ENet takes a connect into a free slot and holds it there until the handshake completes, so
    // the table is larger than the limit: half-open peers must not fill the players' slots.
    const size_t peers = std::min<size_t>(
        maxConnections + std::max(settings.spareSlots, 1) + std::max(settings.handshakeSlots, 0),
        ENET_PROTOCOL_MAXIMUM_PEER_ID);
    impl->host = enet_host_create(&address, peers, NetChannelCount, 0, 0);
    if (impl->host == nullptr) {
        Log::Error("[EnetServer] could not listen on {}:{} (address in use or not local?)",
                   bindAddress.empty() ? "0.0.0.0" : bindAddress, settings.port);
        return false;
    }
    impl->host->maximumPacketSize = settings.maxPacketSize;
    impl->host->intercept = &Impl::NoteDatagram;
    impl->handshakes.assign(impl->host->peerCount, {});
    impl->traffic.handshakesPending = 0;
    if (settings.receiveBufferBytes > 0 &&
        enet_socket_set_option(impl->host->socket, ENET_SOCKOPT_RCVBUF, settings.receiveBufferBytes) != 0)
        Log::Warning("[EnetServer] could not set a receive buffer of {} bytes", settings.receiveBufferBytes);
    ENetAddress bound{};
    if (enet_socket_get_address(impl->host->socket, &bound) == 0) impl->host->address = bound;
    Log::Info("[EnetServer] listening on {} ({} connections)", EnetAddressText(impl->host->address),
              maxConnections);
    return true;
}

void EnetServer::Stop(DisconnectReason reason, float drainSeconds) {
    if (impl->host == nullptr || impl->stopRequested) return;
    const auto code =
        static_cast<enet_uint32>(reason == DisconnectReason::None ? DisconnectReason::Closed : reason);
    const bool drain = drainSeconds > 0 && !impl->polling;
    for (auto& [id, connection] : impl->connections) {
        if (connection->peer != nullptr) {
            connection->peer->data = nullptr;
            if (drain)
                enet_peer_disconnect_later(connection->peer, code);
            else
                // Sent once, unacknowledged: a client that misses it times out instead.
                enet_peer_disconnect_now(connection->peer, code);
        }
        connection->peer = nullptr;
        connection->closing = true;
        connection->open = false;
        impl->dropped.push_back(std::move(connection));
    }
    impl->connections.clear();
    if (drain) impl->Drain(code, drainSeconds);
    impl->traffic.handshakesPending = 0;
    Log::Info("[EnetServer] stopped");
    if (impl->polling) {
        impl->stopRequested = true;
    } else {
        impl->dropped.clear();
        impl->DestroyHost();
    }
}

bool EnetServer::IsRunning() const {
    return impl->host != nullptr && !impl->stopRequested;
}

uint16_t EnetServer::Port() const {
    return IsRunning() ? impl->host->address.port : 0;
}

std::string EnetServer::BoundAddress() const {
    if (!IsRunning()) return {};
    char ip[64] = "?";
    enet_address_get_host_ip(&impl->host->address, ip, sizeof ip);
    return ip;
}

int EnetServer::SocketHandle() const {
    return IsRunning() ? static_cast<int>(impl->host->socket) : -1;
}

// The peer slots were allotted by Start and do not grow: started with 8 and 4 spares, ENet still
// takes only 12 peers after the count is raised to 20.
void EnetServer::SetMaxConnections(int count) {
    impl->settings.maxConnections = std::max(count, 0);
}

const NetTraffic& EnetServer::Traffic() const {
    return impl->traffic;
}

int EnetServer::MaxConnections() const {
    return impl->settings.maxConnections;
}

int EnetServer::ConnectionCount() const {
    return impl->OpenCount();
}

// Refused connections are hidden, but one that is closing is still found until its end is
// reported.
NetConnection* EnetServer::Find(NetConnectionId id) const {
    const auto found = impl->connections.find(id);
    return found != impl->connections.end() && found->second->announced ? found->second.get() : nullptr;
}

void EnetServer::Poll() {
    if (!IsRunning() || impl->polling) return;
    impl->polling = true;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(impl->settings.pollBudgetSeconds));
    ENetEvent event;
    int events = 0;
    Impl::servicing = impl.get();
    while (events < MaxEventsPerPoll && !impl->stopRequested) {
        const int result = enet_host_service(impl->host, &event, 0);
        if (result < 0) break;
        if (result == 0) {
            // One call reads at most a few hundred datagrams and garbage raises no event: the
            // socket is read on while it holds data, so a flood cannot bury real clients' packets.
            if (Clock::now() >= deadline || !SocketHasData(impl->host->socket)) break;
            continue;
        }
        ++events;
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                impl->OnConnect(event.peer);
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                impl->OnReceive(event);
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                impl->OnDisconnect(event);
                break;
            case ENET_EVENT_TYPE_NONE:
                break;
        }
        if (Clock::now() >= deadline) break;
    }
    Impl::servicing = nullptr;
    if (!impl->stopRequested) impl->DropSilentPeers();
    if (!impl->stopRequested) impl->ExpireHandshakes();
    DrainSocketTotals(*impl->host, impl->traffic);
    impl->polling = false;
    impl->dropped.clear();
    if (impl->stopRequested) impl->DestroyHost();
}

void EnetServer::Flush() {
    if (!IsRunning()) return;
    for (const auto& [id, connection] : impl->connections)
        if (connection->peer != nullptr) CapResendWait(*connection->peer);
    enet_host_flush(impl->host);
    DrainSocketTotals(*impl->host, impl->traffic);
}

}  // namespace arena
