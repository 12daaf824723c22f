/*
 * Puts the ENet server, the ENet client and a host's in-memory pair behind one set of calls. Poll
 * raises their events to the callbacks given at start, DispatchServer and DispatchClient run the
 * handler for a packet, and Flush pushes out what was queued. The ENet objects are created on
 * first start and kept after a stop, so the getters test for null, not for running. Retiring a
 * host's pair only sets it aside; a later clean-up in Poll or Flush destroys it.
 */
#include "engine/net/net_transport_hub.h"

#include "engine/base/log.h"
#include "engine/net/enet_client.h"
#include "engine/net/enet_server.h"
#include "engine/net/local_connection_pair.h"

namespace arena {

NetTransportHub::NetTransportHub() = default;
NetTransportHub::~NetTransportHub() = default;

bool NetTransportHub::StartServer(const EnetServerSettings& settings, TransportEvents events) {
    if (!server) server = std::make_unique<EnetServer>();
    server->events = std::move(events);
    if (!server->Start(settings)) return false;
    connections.clear();
    return true;
}

void NetTransportHub::StopServer(DisconnectReason reason, float drainSeconds) {
    if (server) server->Stop(reason, drainSeconds);
    connections.clear();
}

void NetTransportHub::OpenLocalPair(const TransportEvents& serverEvents,
                                    const TransportEvents& clientEvents) {
    localPair = std::make_unique<LocalConnectionPair>();
    // The pair's events check that it is still the current one: a pair stopped during its own
    // Poll goes on delivering what it holds, and that must reach nobody.
    LocalConnectionPair* pair = localPair.get();
    // Comparing addresses is enough because a retired pair stays allocated in retiredPairs while
    // it can still deliver, so a new pair cannot take its address.
    auto current = [this, pair] { return localPair.get() == pair; };
    auto guard = [&current](const TransportEvents& to) {
        TransportEvents out;
        // The callbacks copy `current` and `to`, since they live on in the pair after this
        // function and its locals are gone.
        out.onConnected = [current, to](NetConnection& c) {
            if (current()) to.onConnected(c);
        };
        out.onReceived = [current, to](NetConnection& c, NetChannel ch, std::span<const uint8_t> b) {
            if (current()) to.onReceived(c, ch, b);
        };
        out.onDisconnected = [current, to](NetConnection& c, DisconnectReason r) {
            if (current()) to.onDisconnected(c, r);
        };
        return out;
    };
    pair->serverEvents = guard(serverEvents);
    pair->clientEvents = guard(clientEvents);
}

void NetTransportHub::RetireLocalPair() {
    // The move leaves localPair null at once, which silences the guarded events, while the object
    // itself survives for a Poll still on the stack.
    if (localPair) retiredPairs.push_back(std::move(localPair));
}

bool NetTransportHub::StartClient(const std::string& address, uint16_t port,
                                  const EnetClientSettings& settings, TransportEvents events) {
    if (!client) client = std::make_unique<EnetClient>();
    client->events = std::move(events);
    return client->Connect(address, port, settings);
}

void NetTransportHub::StopClient() {
    if (client) client->Stop();
}

void NetTransportHub::Shutdown() {
    if (client) client->Stop();
    if (server) server->Stop(DisconnectReason::ServerStopped);
    RetireLocalPair();
    // The map holds bare pointers to connections of the transports ended above, so it is emptied
    // with them.
    connections.clear();
}

void NetTransportHub::Poll() {
    // Frees pairs retired since the last clean-up; the clear at the end takes those retired by
    // handlers during this call. Calling Poll from one of the pair's own events would destroy a
    // retired pair that is still running.
    retiredPairs.clear();
    if (server) server->Poll();
    if (localPair) localPair->Poll();
    if (client) client->Poll();
    retiredPairs.clear();
}

void NetTransportHub::Flush(bool serverActive) {
    if (serverActive && server) server->Flush();
    if (client && !localPair) client->Flush();
    // For the same reason Flush must not be called from inside a pair's Poll.
    retiredPairs.clear();
}

uint16_t NetTransportHub::Port() const {
    return server ? server->Port() : 0;
}

std::string NetTransportHub::BoundAddress() const {
    return server ? server->BoundAddress() : std::string();
}

int NetTransportHub::SocketHandle() const {
    return server ? server->SocketHandle() : -1;
}

NetTraffic NetTransportHub::ServerTraffic() const {
    return server ? server->Traffic() : NetTraffic{};
}

NetTraffic NetTransportHub::ClientTraffic() const {
    return client ? client->Traffic() : NetTraffic{};
}

std::vector<NetConnection*> NetTransportHub::Connections() const {
    std::vector<NetConnection*> out;
    out.reserve(connections.size());
    // The map is ordered, so the result ascends by id. The pointers are borrowed and hold only
    // while their connections stay open.
    for (const auto& [id, c] : connections) out.push_back(c);
    return out;
}

NetConnection* NetTransportHub::FindConnection(NetConnectionId id) const {
    const auto found = connections.find(id);
    return found == connections.end() ? nullptr : found->second;
}

NetConnection* NetTransportHub::ClientSide() const {
    // The pair is asked first, because an ENet client object may still exist from an earlier
    // session.
    if (localPair) return &localPair->ClientSide();
    return client ? client->Connection() : nullptr;
}

NetConnection* NetTransportHub::LocalServerSide() const {
    return localPair ? &localPair->ServerSide() : nullptr;
}

bool NetTransportHub::IsLocalConnection(const NetConnection& connection) const {
    return localPair && &localPair->ServerSide() == &connection;
}

void NetTransportHub::DispatchServer(NetConnection& connection, std::span<const uint8_t> packet) {
    const DispatchResult result = serverHandlers.Dispatch(connection, packet);
    // A handler may have closed the connection itself; then a failed result needs no warning and
    // no second disconnect.
    if (!result.Ok() && connection.IsConnected()) {
        Log::Warning("[NetManager] disconnecting client connection {} ({}): bad message (id {})",
                     connection.Id(), connection.Address(), result.id);
        connection.Disconnect(DisconnectReason::BadMessage);
    }
}

void NetTransportHub::DispatchClient(NetConnection& connection, std::span<const uint8_t> packet) {
    if (packet.size() >= 2) {
        // The id is sent low byte first: bytes 0x34 0x12 count under 0x1234. Counting before the
        // dispatch includes packets whose handler fails, and leaves `tally` unused by the time a
        // handler could clear the map.
        ReceivedTally& tally = clientReceivedTally[static_cast<MessageId>(packet[0] | (packet[1] << 8))];
        ++tally.messages;
        tally.bytes += packet.size();
    }
    const DispatchResult result = clientHandlers.Dispatch(connection, packet);
    if (!result.Ok() && connection.IsConnected()) {
        Log::Warning("[NetManager] leaving the server at {}: bad message (id {})", connection.Address(),
                     result.id);
        connection.Disconnect(DisconnectReason::BadMessage);
    }
}

bool NetTransportHub::WriteChecked(MessageId id, const NetMessage& message) {
    WriteMessage(messageWriter, id, message);
    return CheckMessageSize(id);
}

bool NetTransportHub::CheckMessageSize(MessageId id) const {
    // A message of exactly MaxNetPacketSize bytes still passes.
    if (messageWriter.Size() <= MaxNetPacketSize) return true;
    Log::Error("[NetManager] message {} is {} bytes, over the largest message of {} bytes; not sent", id,
               messageWriter.Size(), MaxNetPacketSize);
    return false;
}

int NetTransportHub::SendToReady(std::span<const uint8_t> packet, NetChannel channel, bool includeLocal,
                                 NetConnectionId except) {
    int count = 0;
    for (const auto& [id, c] : connections) {
        if (id == except || !c->isReady || (!includeLocal && IsLocalConnection(*c))) continue;
        // Only sends the connection accepted are counted: with three ready connections, one of
        // them `except` and one refusing the packet, the result is 1.
        count += c->Send(channel, packet) ? 1 : 0;
    }
    return count;
}

int NetTransportHub::SendToAll(std::span<const uint8_t> packet, NetChannel channel) {
    int count = 0;
    // Walks a copy of the list, so the map is not being iterated while Send runs.
    for (NetConnection* c : Connections()) count += c->Send(channel, packet) ? 1 : 0;
    return count;
}

}  // namespace arena
