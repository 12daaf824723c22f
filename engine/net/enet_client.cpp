/*
 * Runs one outgoing ENet connection, from connect attempt to close, and turns ENet events into the
 * owner's callbacks. Connect only starts the attempt; Poll then services the host, hands each
 * event to Handle and lastly checks for connects that ended without an event. Endings found while
 * polling go through Finish, which raises onDisconnected, while Stop ends the connection silently.
 * Callbacks may call Stop or Connect, so the `polling` flag delays freeing the host and a stopped
 * connection until Poll has finished with them.
 */
#include "engine/net/enet_client.h"

#include "engine/base/log.h"
#include "engine/net/enet_connection.h"
#include "engine/net/enet_library.h"

#include <chrono>
#include <string>

namespace arena {
namespace {

// Bounds the work of one Poll: with 5000 events waiting, 4096 are handled now and the other 904
// are left for the next call.
constexpr int MaxEventsPerPoll = 4096;
using Clock = std::chrono::steady_clock;

}  // namespace

struct EnetClient::Impl {
    // Callbacks are looked up through this reference each time one is raised, so `events` may be
    // filled in after construction.
    EnetClient& owner;
    EnetLibraryUse library;
    EnetClientSettings settings;
    ENetHost* host = nullptr;
    std::unique_ptr<EnetConnection> connection;
    // Dropped by Stop() during an event; lives until the event has returned.
    std::unique_ptr<EnetConnection> dropped;
    Clock::time_point connectDeadline;
    bool polling = false;
    NetTraffic traffic;

    explicit Impl(EnetClient& owner) : owner(owner) {}

    /// Raises onDisconnected and frees the connection. It leaves `connection` first, so the
    /// callee may Connect again.
    void Finish(DisconnectReason reason) {
        std::unique_ptr<EnetConnection> ending = std::move(connection);
        // The peer belongs to the host and can outlive this connection, so both pointers are cut
        // before the callback runs.
        if (ending->peer != nullptr) ending->peer->data = nullptr;
        ending->peer = nullptr;
        ending->open = false;
        Log::Info("[EnetClient] connection to {} ended: {}", ending->Address(), DisconnectReasonText(reason));
        if (owner.events.onDisconnected) owner.events.onDisconnected(*ending, reason);
        DestroyHost();
    }

    void DestroyHost() {
        // Refuses while a connection exists or Poll is still using the host; Poll calls this again
        // once `polling` is cleared.
        if (host != nullptr && connection == nullptr && !polling) {
            // The byte counters live in the host, so they are collected before it goes.
            DrainSocketTotals(*host, traffic);
            enet_host_destroy(host);
            host = nullptr;
        }
    }

    void Handle(const ENetEvent& event) {
        // Events for a peer other than the current one are dropped, but a received packet belongs
        // to the receiver and must still be freed.
        if (connection == nullptr || event.peer != connection->peer) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            return;
        }
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                connection->open = true;
                connection->announced = true;
                // Replaces the connect timeout set in Connect with the one for an established
                // connection.
                SetEnetTimeout(event.peer, settings.timeoutSeconds);
                Log::Info("[EnetClient] connected to {}", connection->Address());
                if (owner.events.onConnected) owner.events.onConnected(*connection);
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                ++traffic.messagesIn;
                traffic.bytesIn += event.packet->dataLength;
                // After Disconnect, late packets still count as traffic but no longer reach the
                // owner.
                if (!connection->closing && owner.events.onReceived)
                    owner.events.onReceived(*connection, static_cast<NetChannel>(event.channelID),
                                            {event.packet->data, event.packet->dataLength});
                // The callback's span points into this packet, so it is freed only after the
                // callback returns.
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                // The reason is worked out before Finish clears `open`: data 0 means Timeout on an
                // open connection but ConnectFailed on one that never opened.
                Finish(connection->ReasonFor(event.data));
                break;
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }

    /// Outcomes ENet raises no event for: a connect that ran out of time, a close while connecting.
    void CheckConnecting() {
        if (connection == nullptr || connection->open) return;
        if (connection->closing && connection->peer->state == ENET_PEER_STATE_DISCONNECTED) {
            Finish(connection->localReason);
        } else if (Clock::now() >= connectDeadline) {
            Log::Warning("[EnetClient] no answer from {} within {} s", connection->Address(),
                         settings.connectTimeoutSeconds);
            // Resetting frees the peer without raising an event, so Finish has to report the
            // outcome itself.
            enet_peer_reset(connection->peer);
            Finish(DisconnectReason::ConnectFailed);
        }
    }
};

EnetClient::EnetClient() : impl(std::make_unique<Impl>(*this)) {}

EnetClient::~EnetClient() {
    Stop();
}

bool EnetClient::Connect(std::string_view address, uint16_t port, const EnetClientSettings& settings) {
    if (impl->connection != nullptr) {
        Log::Warning("[EnetClient] already connected or connecting to {}", impl->connection->Address());
        return false;
    }
    if (!impl->library.Ok()) return false;
    impl->settings = settings;
    ENetAddress target{};
    const std::string host(address);
    if (enet_address_set_host(&target, host.c_str()) != 0) {
        Log::Error("[EnetClient] cannot resolve server address '{}'", host);
        return false;
    }
    target.port = port;
    // A host may still exist when Connect is called from a callback, and is then reused. It has no
    // bound address, room for one peer and no bandwidth limits.
    if (impl->host == nullptr) impl->host = enet_host_create(nullptr, 1, NetChannelCount, 0, 0);
    if (impl->host == nullptr) {
        Log::Error("[EnetClient] could not open a UDP socket");
        return false;
    }
    impl->host->maximumPacketSize = settings.maxPacketSize;
    ENetPeer* peer = enet_host_connect(impl->host, &target, NetChannelCount, 0);
    if (peer == nullptr) {
        Log::Error("[EnetClient] could not start connecting to {}:{}", host, port);
        return false;
    }
    SetEnetTimeout(peer, settings.connectTimeoutSeconds);
    impl->connection = std::make_unique<EnetConnection>(peer, settings.maxPacketSize);
    // The totals live in Impl, so they carry on across successive connections.
    impl->connection->traffic = &impl->traffic;
    peer->data = impl->connection.get();
    impl->connectDeadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<float>(settings.connectTimeoutSeconds));
    Log::Info("[EnetClient] connecting to {}", impl->connection->Address());
    return true;
}

void EnetClient::Stop() {
    if (impl->connection != nullptr) {
        if (ENetPeer* peer = impl->connection->peer) {
            peer->data = nullptr;
            if (impl->connection->open) {
                // Notifies the server at once and raises no local event; a peer that is still
                // connecting is simply reset.
                enet_peer_disconnect_now(peer, static_cast<enet_uint32>(DisconnectReason::Closed));
            } else {
                enet_peer_reset(peer);
            }
        }
        impl->connection->peer = nullptr;
        // With `closing` set, a later Disconnect on this object returns before it touches the null
        // peer.
        impl->connection->closing = true;
        impl->connection->open = false;
        impl->dropped = std::move(impl->connection);
    }
    // Inside an event the callback may still hold a reference to the connection, so Poll frees it
    // instead.
    if (!impl->polling) impl->dropped.reset();
    impl->DestroyHost();
}

NetConnection* EnetClient::Connection() const {
    return impl->connection.get();
}

const NetTraffic& EnetClient::Traffic() const {
    return impl->traffic;
}

bool EnetClient::IsConnected() const {
    return impl->connection != nullptr && impl->connection->IsConnected();
}

void EnetClient::Poll() {
    // Also makes a Poll from inside a callback do nothing.
    if (impl->host == nullptr || impl->polling) return;
    impl->polling = true;
    ENetEvent event;
    for (int i = 0; i < MaxEventsPerPoll && impl->connection != nullptr; ++i) {
        // A zero timeout never waits; 0 means no event and a negative result is a failure, and
        // both end the loop.
        if (enet_host_service(impl->host, &event, 0) <= 0) break;
        impl->Handle(event);
    }
    impl->CheckConnecting();
    if (impl->host != nullptr) DrainSocketTotals(*impl->host, impl->traffic);
    // Must be cleared before DestroyHost, which does nothing while it is set.
    impl->polling = false;
    impl->dropped.reset();
    impl->DestroyHost();
}

void EnetClient::Flush() {
    if (impl->host == nullptr) return;
    // Shortens the resend waits of reliable packets already sent but not yet acknowledged.
    if (impl->connection != nullptr && impl->connection->peer != nullptr)
        CapResendWait(*impl->connection->peer);
    enet_host_flush(impl->host);
    DrainSocketTotals(*impl->host, impl->traffic);
}

}  // namespace arena
