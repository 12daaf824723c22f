/*
 * Runs one ENet host and turns its events into the owner's callbacks. Poll hands each connect,
 * receive and disconnect event to a handler in Impl, then ends silent peers and collects the byte
 * totals. The connections map owns the live connections, while ENet's peer->data points back at
 * them without owning, so that pointer is cleared before a connection is let go. A Stop() made
 * inside a callback leaves the host standing until Poll is done with it.
 */
#include "engine/net/enet_server.h"

#include "engine/base/log.h"
#include "engine/net/enet_connection.h"
#include "engine/net/enet_library.h"
#include "engine/net/net_address.h"

#include <enet/time.h>

#include <algorithm>
#include <chrono>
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

}  // namespace

struct EnetServer::Impl {
    EnetServer& owner;
    EnetLibraryUse library;
    EnetServerSettings settings;
    ENetHost* host = nullptr;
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
    // The library use is taken once, in the constructor; if that failed, every Start on this
    // object fails.
    if (!impl->library.Ok()) return false;
    impl->settings = settings;
    const std::string bindAddress = ResolveBindAddress(settings.bindAddress);
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = settings.port;
    // An empty address keeps ENET_HOST_ANY. Only numeric addresses are parsed, so no name lookup
    // can block here.
    if (!bindAddress.empty() && enet_address_set_host_ip(&address, bindAddress.c_str()) != 0) {
        Log::Error("[EnetServer] bind address '{}' is not a numeric IPv4 address", bindAddress);
        return false;
    }
    const int maxConnections = std::max(settings.maxConnections, 0);
    // At least one spare slot is kept, even when the setting is 0. 8 connections and 4 spares give
    // 12 peers; 4093 and 4 would give 4097 and are cut to 4095.
    const size_t peers =
        std::min<size_t>(maxConnections + std::max(settings.spareSlots, 1), ENET_PROTOCOL_MAXIMUM_PEER_ID);
    // The two zeros leave incoming and outgoing bandwidth unlimited.
    impl->host = enet_host_create(&address, peers, NetChannelCount, 0, 0);
    if (impl->host == nullptr) {
        Log::Error("[EnetServer] could not listen on {}:{} (address in use or not local?)",
                   bindAddress.empty() ? "0.0.0.0" : bindAddress, settings.port);
        return false;
    }
    impl->host->maximumPacketSize = settings.maxPacketSize;
    // Failing here only warns, as the server works with a smaller buffer.
    if (settings.receiveBufferBytes > 0 &&
        enet_socket_set_option(impl->host->socket, ENET_SOCKOPT_RCVBUF, settings.receiveBufferBytes) != 0)
        Log::Warning("[EnetServer] could not set a receive buffer of {} bytes", settings.receiveBufferBytes);
    // With port 0 the system picks the port, so the real one is read back for Port() and the log.
    ENetAddress bound{};
    if (enet_socket_get_address(impl->host->socket, &bound) == 0) impl->host->address = bound;
    Log::Info("[EnetServer] listening on {} ({} connections)", EnetAddressText(impl->host->address),
              maxConnections);
    return true;
}

void EnetServer::Stop(DisconnectReason reason) {
    // A second Stop(), say from another handler before Poll has returned, does nothing.
    if (impl->host == nullptr || impl->stopRequested) return;
    const auto code =
        static_cast<enet_uint32>(reason == DisconnectReason::None ? DisconnectReason::Closed : reason);
    for (auto& [id, connection] : impl->connections) {
        if (connection->peer != nullptr) {
            connection->peer->data = nullptr;
            // Sent once, unacknowledged: a client that misses it times out instead.
            enet_peer_disconnect_now(connection->peer, code);
        }
        connection->peer = nullptr;
        connection->closing = true;
        connection->open = false;
        impl->dropped.push_back(std::move(connection));
    }
    // The moved-from entries hold null pointers, which OpenCount() and Find() would dereference.
    impl->connections.clear();
    Log::Info("[EnetServer] stopped");
    // Inside an event Poll still works with the host, and a handler may hold a connection, so both
    // are freed when Poll ends.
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
    while (events < MaxEventsPerPoll && !impl->stopRequested) {
        const int result = enet_host_service(impl->host, &event, 0);
        // An ENet error ends only this round of reading; the steps after the loop still run and
        // the next Poll tries again.
        if (result < 0) break;
        if (result == 0) {
            // One call reads at most a few hundred datagrams and garbage raises no event: the
            // socket is read on while it holds data, so a flood cannot bury real clients' packets.
            if (Clock::now() >= deadline || !SocketHasData(impl->host->socket)) break;
            // Rounds without an event do not count towards MaxEventsPerPoll, so here only the
            // deadline bounds the loop.
            continue;
        }
        ++events;
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                impl->OnConnect(event.peer);
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                impl->OnReceive(event);
                // A received packet belongs to the caller, so it is destroyed even when OnReceive
                // ignored it.
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                impl->OnDisconnect(event);
                break;
            case ENET_EVENT_TYPE_NONE:
                break;
        }
        // Checked after the event, so even a tiny budget lets a Poll handle one event.
        if (Clock::now() >= deadline) break;
    }
    // Comes after the reading, so acknowledgements that were waiting in the socket count before a
    // peer is judged silent. `polling` is still true because this raises events too.
    if (!impl->stopRequested) impl->DropSilentPeers();
    DrainSocketTotals(*impl->host, impl->traffic);
    // From here on no handler is running, so what Stop() put off can be freed; the drain above
    // needed the host alive.
    impl->polling = false;
    impl->dropped.clear();
    if (impl->stopRequested) impl->DestroyHost();
}

void EnetServer::Flush() {
    if (!IsRunning()) return;
    enet_host_flush(impl->host);
    DrainSocketTotals(*impl->host, impl->traffic);
}

}  // namespace arena
