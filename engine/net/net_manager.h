#pragma once
// NetManager: runs this process's networking. It starts a server (ENet), a client (ENet), or a
// host (a server plus its own client over an in-memory connection, sharing the server's objects),
// loads the online scene and tells clients to, spawns and destroys replicated objects, runs the
// replication pass at the send interval, and routes the game's messages by id.
//
// It is both a component (authored settings, lives across scene loads) and an EngineSystem: its
// NetworkReceive slot polls the transports and dispatches, its NetworkSend slot replicates and
// flushes. Every hook below runs on the main thread, from inside those slots or from the call that
// caused it (Start*, Stop*, Spawn...). Hooks may send, spawn, destroy objects (destruction waits for
// the end of the frame as always), start and stop the manager; they must not keep the
// NetConnection reference past the call (keep its Id()).

#include "engine/app/frame_loop.h"
#include "engine/base/event.h"
#include "engine/base/log.h"
#include "engine/net/message_handlers.h"
#include "engine/net/net_call_registry.h"
#include "engine/net/net_call_router.h"
#include "engine/net/net_connection_guard.h"
#include "engine/net/net_list_change_sink.h"
#include "engine/net/net_pose_channel.h"
#include "engine/net/net_relevance.h"
#include "engine/net/net_replication.h"
#include "engine/net/net_server_clock.h"
#include "engine/net/net_server_connection_state.h"
#include "engine/net/net_spawn_registry.h"
#include "engine/net/net_traffic.h"
#include "engine/net/net_transport_hub.h"
#include "engine/scene/scene_component.h"
#include "engine/scene/template_ref.h"
#include "engine/wire/net_id.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace arena {

class NetIdentity;
class NetBehaviour;
struct TransformMessage;

/// The session: start and stop, scenes, the handshake and the connection guard, over two halves
/// it owns — a NetTransportHub (transports, connections, handlers, sending) and a NetReplication
/// (objects, state, calls, relevance, poses). A replicated object talks to the replication half
/// through the narrow interfaces handed out by the accessors below.
class NetManager : public SceneComponent, public EngineSystem {
    ARENA_OBJECT(NetManager, SceneComponent)
public:
    std::string networkAddress = "127.0.0.1";  ///< the server a client connects to (IPv4 or host name)
    int32_t networkPort = 7770;    ///< UDP port, 0-65535; a server given 0 takes a free one (Port())
    int32_t maxConnections = 4;    ///< clients a server accepts, a host's own client included
    std::string onlineScene;       ///< scene the server loads when it starts; "" = stay in the current one
    std::string offlineScene;      ///< scene loaded when the server or a pure client stops; "" = stay
    float sendInterval = 0.05f;    ///< seconds (unscaled) between replication passes
    bool autoCreatePlayer = true;  ///< the default client hooks ask for player 0 once ready
    TemplateRef<SceneObject> playerTemplate;               ///< cloned by the default OnServerAddPlayer
    std::vector<TemplateRef<SceneObject>> spawnTemplates;  ///< registered at creation (player template too)
    float connectTimeout = 5;  ///< seconds a client waits for the server to answer
    float timeout = 10;        ///< seconds of silence after which a connection ends
    /// Seconds StopServer may go on serving until every client has acknowledged what was sent to
    /// it and the stop; 0 = the stop goes out once, unacknowledged, and the server is gone at once.
    float stopDrainSeconds = 0;
    /// Server: whether a client should have an object; null = every client has every object. See
    /// net_relevance.h. Whatever it says, a client has the objects its connection owns and those
    /// flagged NetIdentity::alwaysRelevant, and the host's own client shares every object.
    NetRelevanceHook relevance;
    /// Seconds a client may take to say ready once told the scene; then it is dropped with
    /// DisconnectReason::ReadyTimeout, so idle connections cannot hold the slots. 0 = no limit.
    float readyTimeout = 10;
    int32_t maxPlayersPerConnection = 32;  ///< live player objects one connection may ask for (1-32)
    /// Server: while set, a new connection is refused with DisconnectReason::ServerBusy (and a log
    /// line); those already in are kept. The dedicated server's frame watch sets it.
    bool refuseNewClients = false;
    /// The process runs one manager: created while another lives, this one destroys its object.
    bool onePerProcess = false;
    NetConnectionLimits connectionLimits;  ///< what one client may make the server log or break

    /// The largest message any send takes (bytes, id included); bigger ones fail at the sender.
    static constexpr size_t MaxMessageSize = MaxNetPacketSize;
    /// The most connections a server can serve (ENet's peer limit minus the spare slots).
    static int MaxConnectionLimit();

    static void Describe(Fields<NetManager>& f);

    NetManager();
    ~NetManager() override;

    /// The process's global manager: the first one created that still exists, else null. Game
    /// managers cast it to their own class.
    static NetManager* Singleton();
    /// Forgets the global manager (test fixtures; World::Reset destroys the managers themselves).
    static void ResetForTests();

    // Starting and stopping. Each start returns false (with a log line) when it cannot start.
    bool StartServer();
    /// A server and this process's own client. The client does not count against ENet's slots.
    bool StartHost();
    /// Connects to networkAddress:networkPort; the outcome arrives as OnClientConnect or OnClientError.
    bool StartClient();
    void StopServer();
    /// On a host only the own client stops (its player objects go); the server keeps running.
    void StopClient();
    /// Stops the client, then the server (a pure client just disconnects).
    void StopHost();

    bool IsServerActive() const { return serverActive; }
    bool IsClientActive() const { return clientActive; }
    bool IsHost() const { return serverActive && clientActive; }
    /// The client's connection to its server is open.
    bool IsClientConnected() const;
    /// The server's UDP port (the real one when started with 0); 0 when not serving.
    uint16_t Port() const;

    /// The server's address as bound ("0.0.0.0" for every interface); "" when not serving.
    std::string ServerBindAddress() const;
    /// The server's UDP socket descriptor (to sleep on until a datagram arrives); -1 when not serving.
    int ServerSocketHandle() const;
    /// The server's totals so far (zero when it never served); the host's own client is not counted.
    NetTraffic ServerTraffic() const;

    /// Open server connections, the host's own client included.
    int ConnectionCount() const { return transport.ConnectionCount(); }
    /// Live player objects over every server connection.
    int PlayerCount() const;
    /// The server's open connections in the order they came (valid for the calling function only).
    std::vector<NetConnection*> Connections() const;
    NetConnection* FindConnection(NetConnectionId id) const;
    /// The client's connection to the server (the in-memory one on a host); null when none.
    NetConnection* ClientConnection() const;
    /// Client: messages and bytes (id and body) received per message id since the client started,
    /// for traffic figures; and the UDP bytes its socket received (0 on a host's own client).
    using ReceivedTally = NetTransportHub::ReceivedTally;
    const std::map<MessageId, ReceivedTally>& ClientReceivedTally() const {
        return transport.ClientReceivedTally();
    }
    /// The ENet client's totals so far (zero when it never connected); a host's own client has none.
    NetTraffic ClientTraffic() const;
    /// The server end of the host's own client.
    bool IsLocalConnection(const NetConnection& connection) const;
    /// The online scene the server runs (server), or was told (client); "" for none.
    const std::string& NetworkSceneName() const { return networkSceneName; }
    /// The client loaded a scene for its current connection.
    bool ClientLoadedScene() const { return clientLoadedScene; }

    /// Makes a template spawnable: clones of it get its template id (NetNameHash(name)). Clients
    /// create their copies from the templates registered here. Register before cloning.
    bool RegisterTemplate(const TemplateRef<SceneObject>& templ);
    bool RegisterTemplate(const std::string& name, SceneObject* templ);
    SceneObject* FindTemplate(uint32_t templateId) const;

    /// Server: gives the object (with a NetIdentity, cloned from a registered template or placed
    /// in the scene) a NetId, runs OnStartServer and sends it to every ready client.
    bool Spawn(SceneObject* object, NetConnection* owner = nullptr);
    /// Server: clients destroy their copy; the server's stays, no longer networked.
    void Unspawn(SceneObject* object);
    /// Destroys the object at the end of the frame; a spawned one is destroyed on clients then too.
    void Destroy(SceneObject* object);
    /// The spawned object (server) or the client's copy with this id; null when none.
    NetIdentity* FindObject(arena::NetId netId) const;
    size_t SpawnedCount() const { return replication.SpawnedCount(); }

    /// Server: makes `player` (spawned or not) the connection's player object under the id (0-31).
    bool AddPlayerForConnection(NetConnection& connection, SceneObject* player, int16_t playerControllerId);
    /// Server: destroys every player object of the connection, on the server and every client.
    void DestroyPlayersForConnection(NetConnection& connection);
    /// Server: the connection's client has been sent the object and not its destroy since.
    bool IsVisibleTo(const NetIdentity& identity, const NetConnection& connection) const;
    /// Server, inside OnServerDisconnect: why the connection ended (Timeout: it went silent;
    /// Closed: the client left; the server's own reason when it dropped the client).
    DisconnectReason EndReason(const NetConnection& connection) const;
    /// Server: the client also has what is relevant around this object (a spectator's camera);
    /// EmptyNetId = only around its own players. NetDistanceRelevance reads it.
    void SetViewTarget(NetConnection& connection, arena::NetId target);
    arena::NetId ViewTarget(const NetConnection& connection) const;
    /// Server: the connection's player objects (empty when it has none).
    const std::vector<PlayerController>& PlayerControllers(const NetConnection& connection) const;
    /// Server: marks the connection ready and sends it every spawned object.
    void SetClientReady(NetConnection& connection);
    /// Server: loads a scene and, once it is loaded, tells every client to load it too.
    void ServerChangeScene(const std::string& sceneName);

    /// Client: tells the server this client holds the network scene and wants its objects.
    bool ClientReady();
    /// Client: asks for a player object; the extra message reaches OnServerAddPlayer.
    bool ClientAddPlayer(int16_t playerControllerId, const NetMessage* extraMessage = nullptr);
    /// Client: this client's player objects that still exist.
    std::vector<NetIdentity*> LocalPlayers() const;

    /// Handlers of the game's messages (ids from FirstGameMessageId up). Server handlers receive
    /// what clients send; a client whose message has no handler or does not read is disconnected.
    void RegisterServerHandler(MessageId id, MessageHandlers::Handler handler);
    void RegisterClientHandler(MessageId id, MessageHandlers::Handler handler);
    template <typename T, typename Fn>
    void RegisterServerMessage(MessageId id, Fn handler) {
        if (CheckGameMessageId(id)) transport.ServerHandlers().RegisterMessage<T>(id, std::move(handler));
    }
    template <typename T, typename Fn>
    void RegisterClientMessage(MessageId id, Fn handler) {
        if (CheckGameMessageId(id)) transport.ClientHandlers().RegisterMessage<T>(id, std::move(handler));
    }
    void UnregisterServerHandler(MessageId id);
    void UnregisterClientHandler(MessageId id);

    bool SendToClient(NetConnection& connection, MessageId id, const NetMessage& message,
                      NetChannel channel = NetChannel::Reliable);
    /// To every ready connection; returns how many it was queued for.
    int SendToReady(MessageId id, const NetMessage& message, NetChannel channel = NetChannel::Reliable);
    /// To every connection, ready or not.
    int SendToAll(MessageId id, const NetMessage& message, NetChannel channel = NetChannel::Reliable);
    bool SendToServer(MessageId id, const NetMessage& message, NetChannel channel = NetChannel::Reliable);

    /// Server: a log line caused by the connection, within its budget of lines per second (the
    /// rest are counted and reported once a second). Network text in it goes through text::ForLog.
    void LogFromConnection(const NetConnection& connection, LogLevel level, std::string_view line);
    /// Server: the connection sent a message it may not send now; one that keeps doing so is
    /// dropped with DisconnectReason::BadMessage.
    void CountProtocolFault(NetConnection& connection, std::string_view what);

    /// Events that feed this server from a transport the manager does not own (tests, fuzzing).
    /// Such a transport must raise onDisconnected for every connection before it goes.
    TransportEvents ServerTransportEvents();

    void NetworkReceive() override;
    void NetworkSend() override;

    /// What a NetBehaviour sends its calls through.
    NetCallRouter& CallRouter() { return replication.CallRouter(); }
    /// Where a SyncedStructList's changes go.
    NetListChangeSink& ListChangeSink() { return replication.ListChangeSink(); }
    /// The spawn table a NetIdentity leaves when destroyed.
    NetSpawnRegistry& SpawnRegistry() { return replication.SpawnRegistry(); }
    /// What a NetTransform queues its poses through.
    NetPoseChannel& PoseChannel() { return replication.PoseChannel(); }

protected:
    virtual void OnStartServer() {}
    /// Before the server's objects and connections go.
    virtual void OnStopServer() {}
    /// After the client started connecting (or, on a host, right after the server started).
    virtual void OnStartClient() {}
    /// Before the client's objects go.
    virtual void OnStopClient() {}
    /// Server: a client connected (it is not ready yet).
    virtual void OnServerConnect(NetConnection& connection) {}
    /// Server: a client is gone. Default: DestroyPlayersForConnection.
    virtual void OnServerDisconnect(NetConnection& connection);
    /// Server: a client holds the scene and said ready. Default: SetClientReady.
    virtual void OnServerReady(NetConnection& connection);
    /// Server: a ready client asks for a player. Read the game's extra message from the reader
    /// (leaving it failed disconnects the client as a bad message). Default: clones playerTemplate
    /// and makes it the connection's player.
    virtual void OnServerAddPlayer(NetConnection& connection, int16_t playerControllerId,
                                   NetReader& extraMessage);
    /// Server: the network scene has loaded and its networked objects are spawned.
    virtual void OnServerSceneChanged(const std::string& sceneName) {}
    /// Client: connected and holding the server's scene (when a scene had to be loaded for it,
    /// ClientLoadedScene() is true and OnClientSceneChanged follows). Default: unless a scene was
    /// loaded, ClientReady and (autoCreatePlayer) ClientAddPlayer(0).
    virtual void OnClientConnect(NetConnection& connection);
    /// Client: the connection ended; the client is stopped right after this returns.
    virtual void OnClientDisconnect(NetConnection& connection) {}
    /// Client: a scene change of the server is done here. Default: ClientReady and, when this
    /// client has no player yet and autoCreatePlayer, ClientAddPlayer(0).
    virtual void OnClientSceneChanged(NetConnection& connection);
    /// Client: the connection failed or ended for a reason: the DisconnectReason code (2 timeout,
    /// 3 no answer, 4 server full, 5 bad message, 6 server stopped, 1 closed by the server, 100+
    /// the game's). Raised before OnClientDisconnect.
    virtual void OnClientError(int errorCode) {}

    void OnCreate() override;
    void OnDestroy() override;

private:
    bool StartServerTransport(bool host);
    /// What the client's transport (ENet or a host's pair) tells the client side.
    TransportEvents ClientTransportEvents();
    void Shutdown();
    void RegisterLayerHandlers();
    bool CheckGameMessageId(MessageId id) const;
    void LoadOfflineScene();
    void HandleSceneLoaded(const std::string& sceneName);
    void AssignSceneIds(const std::string& sceneName);

    // Server side (net_manager_server.cpp).
    void ServerConnected(NetConnection& connection);
    void ServerReceived(NetConnection& connection, std::span<const uint8_t> packet);
    void ServerDisconnected(NetConnection& connection, DisconnectReason reason = DisconnectReason::Closed);
    void ServerHandleReady(NetConnection& connection, NetReader& reader);
    void ServerHandleAddPlayer(NetConnection& connection, NetReader& reader);
    void SendSceneName(NetConnection& connection);
    /// Drops connections that did not say ready in time and reports held-back log lines.
    void GuardConnections();

    // Client side (net_manager_client.cpp).
    void ClientConnected(NetConnection& connection);
    void ClientReceived(NetConnection& connection, std::span<const uint8_t> packet);
    void ClientDisconnected(NetConnection& connection, DisconnectReason reason);
    void ClientHandleSceneChange(NetReader& reader);
    void FinishClientSceneChange(bool loaded);
    void ResetClientState();

    /// Connections, handlers, sending and tallies: everything below the objects.
    NetTransportHub transport;
    /// Objects, state, calls, relevance and poses; sends through `transport`.
    NetReplication replication;
    bool serverActive = false;
    bool clientActive = false;
    bool shuttingDown = false;
    bool duplicate = false;  ///< onePerProcess and another manager was there first

    std::string networkSceneName;
    std::string serverLoadingScene;
    std::string clientLoadingScene;
    bool clientConnectReported = false;
    bool clientLoadedScene = false;
    uint64_t sceneLoads = 0;                ///< scene loads this manager has seen
    uint64_t sceneLoadsAtClientChange = 0;  ///< ... when the client last finished a scene change
    bool clientTransportOpened = false;
    double lastReplicationTime = -1e9;
    Subscription sceneLoadedSubscription;

    NetWriter extraWriter;  ///< a ClientAddPlayer's extra message
};

}  // namespace arena
