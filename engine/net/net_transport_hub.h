#pragma once
// NetTransportHub: the transport-and-encoding half of a NetManager. It owns the ENet server and
// client and a host's in-memory pair, keeps the server's open connections, registers and
// dispatches messages by id, writes and size-checks outgoing messages, and keeps the traffic
// tallies. It knows nothing of objects: what a connection's packets mean is the handlers' business,
// and the session above hears of connections through the TransportEvents it passes in.
//
// Everything runs on the main thread. Events passed in may stop what raised them; a host's pair
// stopped from inside its own Poll lives until that Poll has returned.

#include "engine/net/message_handlers.h"
#include "engine/net/net_traffic.h"
#include "engine/net/transport.h"
#include "engine/wire/net_writer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace arena {

class EnetClient;
class EnetServer;
class LocalConnectionPair;
struct EnetClientSettings;
struct EnetServerSettings;

class NetTransportHub {
public:
    /// Messages and bytes (id and body) received per message id, for traffic figures.
    struct ReceivedTally {
        uint64_t messages = 0;
        uint64_t bytes = 0;
    };

    NetTransportHub();
    ~NetTransportHub();
    NetTransportHub(const NetTransportHub&) = delete;
    NetTransportHub& operator=(const NetTransportHub&) = delete;

    /// Starts (or restarts) the ENet server; false (logged by the server) when it cannot bind.
    bool StartServer(const EnetServerSettings& settings, TransportEvents events);
    /// Stops the ENet server and forgets its connections.
    void StopServer(DisconnectReason reason, float drainSeconds);
    /// Opens a host's in-memory pair. Each side's events reach nobody once the pair is retired.
    void OpenLocalPair(const TransportEvents& serverEvents, const TransportEvents& clientEvents);
    /// Ends the host's pair (kept alive until the Poll running it has returned).
    void RetireLocalPair();
    bool HasLocalPair() const { return localPair != nullptr; }
    /// The server end of the host's pair; null when there is none.
    NetConnection* LocalServerSide() const;
    /// Connects the ENet client; false when the address does not resolve.
    bool StartClient(const std::string& address, uint16_t port, const EnetClientSettings& settings,
                     TransportEvents events);
    void StopClient();
    /// Stops everything at once, without draining (the manager is going).
    void Shutdown();

    /// Raises every transport's events; frees retired pairs before and after.
    void Poll();
    /// Sends what the frame queued: the server's peers, and the ENet client's (not a host's pair).
    void Flush(bool serverActive);

    /// The server's UDP port, address as bound, socket; 0, "", -1 when it never started.
    uint16_t Port() const;
    std::string BoundAddress() const;
    int SocketHandle() const;
    NetTraffic ServerTraffic() const;
    NetTraffic ClientTraffic() const;

    // The server's open connections by id (= arrival order).
    void AddConnection(NetConnection& connection) { connections[connection.Id()] = &connection; }
    /// False when the connection was not (or no longer) listed.
    bool RemoveConnection(const NetConnection& connection) { return connections.erase(connection.Id()) != 0; }
    void ClearConnections() { connections.clear(); }
    bool HasConnection(NetConnectionId id) const { return connections.contains(id); }
    int ConnectionCount() const { return static_cast<int>(connections.size()); }
    const std::map<NetConnectionId, NetConnection*>& ConnectionMap() const { return connections; }
    std::vector<NetConnection*> Connections() const;
    NetConnection* FindConnection(NetConnectionId id) const;
    /// The client's end: the pair's client side on a host, else the ENet client's; null when none.
    NetConnection* ClientSide() const;
    /// The server end of the host's own client.
    bool IsLocalConnection(const NetConnection& connection) const;

    MessageHandlers& ServerHandlers() { return serverHandlers; }
    MessageHandlers& ClientHandlers() { return clientHandlers; }
    /// Runs the server handler of a client's packet; one that fails disconnects it as a bad message.
    void DispatchServer(NetConnection& connection, std::span<const uint8_t> packet);
    /// Counts the packet in the client's tally and runs its handler; a failed one leaves the server.
    void DispatchClient(NetConnection& connection, std::span<const uint8_t> packet);
    const std::map<MessageId, ReceivedTally>& ClientReceivedTally() const { return clientReceivedTally; }
    void ResetClientTally() { clientReceivedTally.clear(); }

    /// The writer game and layer messages are written into before they are sent.
    NetWriter& MessageWriter() { return messageWriter; }
    /// Writes the message into MessageWriter; false (with an error line) when it is too big to send.
    bool WriteChecked(MessageId id, const NetMessage& message);
    /// False (with an error line) when the message in MessageWriter is too big to send.
    bool CheckMessageSize(MessageId id) const;
    /// Queues one packet for every ready connection but `except` (and, unless asked, the host's own
    /// client); returns the count.
    int SendToReady(std::span<const uint8_t> packet, NetChannel channel, bool includeLocal,
                    NetConnectionId except = 0);
    /// To every connection, ready or not; the count.
    int SendToAll(std::span<const uint8_t> packet, NetChannel channel);

private:
    std::unique_ptr<EnetServer> server;
    std::unique_ptr<EnetClient> client;
    std::unique_ptr<LocalConnectionPair> localPair;
    // A pair stopped from inside its own Poll lives until that Poll has returned.
    std::vector<std::unique_ptr<LocalConnectionPair>> retiredPairs;
    /// A transport keeps each connection alive from its onConnected until its onDisconnected has
    /// returned, and the session removes it there; a transport stopped without those events
    /// (EnetServer::Stop) is cleared with it.
    std::map<NetConnectionId, NetConnection*> connections;
    MessageHandlers serverHandlers;
    MessageHandlers clientHandlers;
    std::map<MessageId, ReceivedTally> clientReceivedTally;
    NetWriter messageWriter;
};

}  // namespace arena
