/*
 * Starts, runs and stops a session as server, client or both by driving two members: transport
 * carries connections and bytes, replication holds templates and spawned objects. The flags
 * serverActive and clientActive say which halves run. Transport events come back through
 * callbacks; NetworkReceive polls, NetworkSend replicates and then flushes. A server's scene
 * change has two halves: the load is requested with its name remembered, and HandleSceneLoaded
 * finishes the work when that name arrives. Hooks run in the middle of starting and stopping and
 * may stop a side themselves, so the flags are read again after them.
 */
#include "engine/net/net_manager.h"

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/base/static_reset.h"
#include "engine/base/time.h"
#include "engine/net/enet_client.h"
#include "engine/net/enet_server.h"
#include "engine/net/net_behaviour.h"
#include "engine/net/net_hash.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_layer_messages.h"
#include "engine/reflect/field_traits.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"

#include <algorithm>

namespace arena {
namespace {

// A function-local static is built on first use, so the slot exists whatever order the static
// initialisers of different files run in.
Ref<NetManager>& SingletonSlot() {
    static Ref<NetManager> slot;
    return slot;
}
[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { NetManager::ResetForTests(); });

}  // namespace

void NetManager::Describe(Fields<NetManager>& f) {
    f("networkAddress", &NetManager::networkAddress)("networkPort", &NetManager::networkPort);
    f("maxConnections", &NetManager::maxConnections);
    f("onlineScene", &NetManager::onlineScene)("offlineScene", &NetManager::offlineScene);
    f("sendInterval", &NetManager::sendInterval)("autoCreatePlayer", &NetManager::autoCreatePlayer);
    f("playerTemplate", &NetManager::playerTemplate)("spawnTemplates", &NetManager::spawnTemplates);
    f("connectTimeout", &NetManager::connectTimeout)("timeout", &NetManager::timeout);
    f("readyTimeout", &NetManager::readyTimeout)("maxPlayersPerConnection", &NetManager::maxPlayersPerConnection);
    f("onePerProcess", &NetManager::onePerProcess);
}

ARENA_REGISTER(NetManager)

NetManager::NetManager() : replication(*this, transport) {
    RegisterLayerHandlers();
}

NetManager::~NetManager() = default;

NetManager* NetManager::Singleton() {
    Ref<NetManager>& slot = SingletonSlot();
    // An empty slot is filled by searching the world, so the manager can be found before its own
    // OnCreate has run.
    if (!slot) slot.Reset(World::Get().FindFirstOfType<NetManager>(true));
    return slot.Get();
}

void NetManager::ResetForTests() {
    SingletonSlot().Reset();
}

int NetManager::MaxConnectionLimit() {
    return EnetServer::MaxConnectionLimit;
}

void NetManager::OnCreate() {
    if (onePerProcess) {
        // The lookup may find this very manager, hence the comparison with this; only a different
        // one makes this a duplicate.
        NetManager* first = Singleton();
        if (first != nullptr && first != this) {
            // A later copy of the process's manager (a boot scene loaded again): the first one
            // keeps the session, this one goes with its object before its first frame.
            Log::Info("[NetManager] '{}' is a second network manager; destroying it, '{}' stays",
                      Object().Name(), first->Object().Name());
            // OnDestroy returns early on this flag: a duplicate leaves before it joins the frame
            // loop or the scene event, so it has nothing to undo.
            duplicate = true;
            World::Get().Destroy(&Object());
            return;
        }
    }
    // With onePerProcess off the check above is skipped and several managers can live side by
    // side; whichever gets here while the slot is empty becomes the singleton, and later ones
    // leave it alone.
    if (!SingletonSlot()) SingletonSlot().Reset(this);
    // The manager carries the session across scene loads, the online and offline scene included.
    Object().SetSurviveSceneLoads(true);
    FrameLoop::AddSystem(this);
    // The callback captures this, so the subscription is kept for OnDestroy to remove before the
    // manager is gone.
    sceneLoadedSubscription = SceneManager::SceneLoaded().Add(
        [this](const std::string& name, LoadSceneMode) {
            ++sceneLoads;
            HandleSceneLoaded(name);
        });
    if (playerTemplate) RegisterTemplate(playerTemplate);
    for (const auto& t : spawnTemplates)
        if (t) RegisterTemplate(t);
}

void NetManager::OnDestroy() {
    if (duplicate) return;
    Shutdown();
    FrameLoop::RemoveSystem(this);
    SceneManager::SceneLoaded().Remove(sceneLoadedSubscription);
    // Only the manager that holds the slot clears it; another one going away must not unseat it.
    if (SingletonSlot().Get() == this) SingletonSlot().Reset();
}

void NetManager::Shutdown() {
    // Quiet: no hooks and no scene loads, the manager itself is going.
    shuttingDown = true;
    // While shuttingDown is set LoadOfflineScene returns at once, so a disconnect reported during
    // this call cannot start a scene load.
    transport.Shutdown();
    replication.Clear();
    serverActive = false;
    clientActive = false;
    shuttingDown = false;
}

bool NetManager::StartServer() {
    return StartServerTransport(false);
}

// Shared by StartServer and StartHost; `host` only changes the connection limit given to ENet.
// With maxConnections 8 a plain server asks for 8 slots and a host for 7; a host with a limit of 1
// asks for 0. The checks come before any state changes, so a refused start leaves the session as
// it was.
bool NetManager::StartServerTransport(bool host) {
    if (serverActive) {
        Log::Warning("[NetManager] the server is already running on port {}", Port());
        return false;
    }
    if (clientActive) {
        Log::Error("[NetManager] cannot start a server while a client runs; StartHost starts both");
        return false;
    }
    // Port 0 passes here, unlike in StartClient: binding UDP port 0 lets the system choose a free
    // port. That is why the log line below prints Port() and not networkPort.
    if (networkPort < 0 || networkPort > 65535) {
        Log::Error("[NetManager] network port {} is not a UDP port", networkPort);
        return false;
    }
    if (maxConnections < 1 || maxConnections > MaxConnectionLimit()) {
        Log::Error("[NetManager] connection limit {} is outside 1-{}", maxConnections, MaxConnectionLimit());
        return false;
    }
    EnetServerSettings settings;
    settings.port = static_cast<uint16_t>(networkPort);
    // A host's own client takes one of the connections without an ENet slot.
    settings.maxConnections = std::max(0, host ? maxConnections - 1 : maxConnections);
    settings.timeoutSeconds = timeout;
    if (!transport.StartServer(settings, ServerTransportEvents())) return false;
    // Set before OnStartServer, so that the hook already sees a running server.
    serverActive = true;
    networkSceneName.clear();
    serverLoadingScene.clear();
    Log::Info("[NetManager] server started on port {}", Port());
    OnStartServer();
    if (!serverActive) return false;  // stopped by the hook
    const std::string& active = SceneManager::ActiveSceneName();
    // When the online scene has to be loaded, HandleSceneLoaded assigns the ids and spawns the
    // objects afterwards. Otherwise the scene is already there and the else branch takes the same
    // two steps at once.
    if (!onlineScene.empty() && onlineScene != active && SceneManager::HasScene(onlineScene)) {
        ServerChangeScene(onlineScene);
    } else {
        if (!onlineScene.empty() && onlineScene != active)
            Log::Error("[NetManager] online scene '{}' is not known; serving the current scene", onlineScene);
        // An empty name tells clients to stay in the scene they have; the online scene is named
        // only if it is the active one.
        networkSceneName = onlineScene == active ? onlineScene : std::string();
        // The ids must come before the spawn, because IsSceneObject() is false while sceneId is 0.
        AssignSceneIds(active);
        replication.SpawnSceneObjects();
    }
    return serverActive;
}

// Builds a new set on each call, so StartHost can replace onDisconnected in its own copy without
// changing what the ENet side was given.
TransportEvents NetManager::ServerTransportEvents() {
    TransportEvents events;
    events.onConnected = [this](NetConnection& c) { ServerConnected(c); };
    events.onReceived = [this](NetConnection& c, NetChannel, std::span<const uint8_t> b) {
        ServerReceived(c, b);
    };
    events.onDisconnected = [this](NetConnection& c, DisconnectReason r) { ServerDisconnected(c, r); };
    return events;
}

// The server half goes first, since StartServerTransport refuses to run once clientActive is set.
// If it fails, no local pair is opened.
bool NetManager::StartHost() {
    if (!StartServerTransport(true)) return false;
    TransportEvents serverSide = ServerTransportEvents();
    // The host's own client leaving is the server's Closed whatever the pair says.
    serverSide.onDisconnected = [this](NetConnection& c, DisconnectReason) { ServerDisconnected(c); };
    transport.OpenLocalPair(serverSide, ClientTransportEvents());
    ResetClientState();
    clientActive = true;
    Log::Info("[NetManager] host started on port {}", Port());
    OnStartClient();
    // OnStartClient may have stopped either half, so success means that both still run.
    return serverActive && clientActive;
}

NetTraffic NetManager::ClientTraffic() const {
    return transport.ClientTraffic();
}

TransportEvents NetManager::ClientTransportEvents() {
    TransportEvents events;
    events.onConnected = [this](NetConnection& c) { ClientConnected(c); };
    events.onReceived = [this](NetConnection& c, NetChannel, std::span<const uint8_t> b) {
        ClientReceived(c, b);
    };
    events.onDisconnected = [this](NetConnection& c, DisconnectReason r) { ClientDisconnected(c, r); };
    return events;
}

bool NetManager::StartClient() {
    if (clientActive) {
        Log::Warning("[NetManager] the client is already running");
        return false;
    }
    if (serverActive) {
        Log::Error("[NetManager] cannot start a client next to a running server; use StartHost");
        return false;
    }
    // Port 0 is refused, because a client has to name the port it connects to.
    if (networkPort <= 0 || networkPort > 65535) {
        Log::Error("[NetManager] network port {} is not a UDP port to connect to", networkPort);
        return false;
    }
    EnetClientSettings settings;
    settings.connectTimeoutSeconds = connectTimeout;
    settings.timeoutSeconds = timeout;
    if (!transport.StartClient(networkAddress, static_cast<uint16_t>(networkPort), settings,
                               ClientTransportEvents()))
        return false;
    ResetClientState();
    transport.ResetClientTally();
    clientActive = true;
    OnStartClient();
    // True means the client side is running; whether its connection is open is what
    // IsClientConnected() answers.
    return clientActive;
}

void NetManager::StopClient() {
    if (!clientActive) return;
    // The hook runs while clientActive is still set, so ClientConnection() has not yet been
    // switched to null by the flag.
    OnStopClient();
    if (!clientActive) return;  // stopped again by the hook
    replication.StopClientSide();
    if (transport.HasLocalPair()) {
        // The server side loses its own client like any other.
        NetConnection* serverSide = transport.LocalServerSide();
        // The server may have dropped this connection already, so it is reported only while the
        // transport still knows it. The pair is retired afterwards, because serverSide is in use
        // until then.
        if (transport.HasConnection(serverSide->Id())) ServerDisconnected(*serverSide);
        transport.RetireLocalPair();
    } else {
        transport.StopClient();
        // Only a pure client drops its copies: a host's client shares its objects with the server,
        // which may go on running.
        replication.DropClientCopies();
    }
    clientActive = false;
    ResetClientState();
    Log::Info("[NetManager] client stopped");
    // In the first half of StopHost the server is still up, and StopServer loads the offline scene
    // later. Loading it here would replace the scene the server is still serving.
    if (!serverActive) LoadOfflineScene();
}

void NetManager::StopServer() {
    if (!serverActive) return;
    // The host's client leaves while serverActive is still set, so its departure goes through
    // ServerDisconnected like any other and the offline scene is left to the end of this method.
    if (clientActive && transport.HasLocalPair()) StopClient();
    OnStopServer();
    if (!serverActive) return;
    replication.StopServing();
    transport.StopServer(DisconnectReason::ServerStopped, stopDrainSeconds);
    serverActive = false;
    networkSceneName.clear();
    serverLoadingScene.clear();
    Log::Info("[NetManager] server stopped");
    LoadOfflineScene();
}

// Each call returns at once when its side is not running, so this also stops a lone server or a
// lone client.
void NetManager::StopHost() {
    StopClient();
    StopServer();
}

void NetManager::LoadOfflineScene() {
    // An offline scene that is already active is left as it is and not loaded a second time.
    if (shuttingDown || offlineScene.empty() || offlineScene == SceneManager::ActiveSceneName()) return;
    if (!SceneManager::HasScene(offlineScene)) {
        Log::Error("[NetManager] offline scene '{}' is not known", offlineScene);
        return;
    }
    SceneManager::LoadScene(offlineScene);
}

bool NetManager::IsClientConnected() const {
    const NetConnection* c = ClientConnection();
    return clientActive && c != nullptr && c->IsConnected();
}

// 0 when no server runs. The two getters below answer -1 and an empty string in that case.
uint16_t NetManager::Port() const {
    return serverActive ? transport.Port() : 0;
}

int NetManager::ServerSocketHandle() const {
    return serverActive ? transport.SocketHandle() : -1;
}

std::string NetManager::ServerBindAddress() const {
    return serverActive ? transport.BoundAddress() : std::string();
}

NetTraffic NetManager::ServerTraffic() const {
    NetTraffic traffic = transport.ServerTraffic();
    // Refused poses are counted by replication, not by the transport, so they are added to the
    // transport's figures here.
    traffic.refusedPoses = replication.RefusedPoses();
    return traffic;
}

// Counts player objects, not clients: a connection with two of them adds 2, and a controller
// without an object adds nothing.
int NetManager::PlayerCount() const {
    int count = 0;
    for (NetConnection* c : Connections())
        for (const PlayerController& p : PlayerControllers(*c)) count += p.object ? 1 : 0;
    return count;
}

std::vector<NetConnection*> NetManager::Connections() const {
    return transport.Connections();
}

NetConnection* NetManager::FindConnection(NetConnectionId id) const {
    return transport.FindConnection(id);
}

NetConnection* NetManager::ClientConnection() const {
    return clientActive ? transport.ClientSide() : nullptr;
}

bool NetManager::IsLocalConnection(const NetConnection& connection) const {
    return transport.IsLocalConnection(connection);
}

bool NetManager::RegisterTemplate(const TemplateRef<SceneObject>& templ) {
    return RegisterTemplate(templ.Name(), templ.Get());
}

bool NetManager::RegisterTemplate(const std::string& name, SceneObject* templ) {
    return replication.RegisterTemplate(name, templ);
}

SceneObject* NetManager::FindTemplate(uint32_t templateId) const {
    return replication.FindTemplate(templateId);
}

NetIdentity* NetManager::FindObject(arena::NetId netId) const {
    return replication.FindObject(netId);
}

bool NetManager::Spawn(SceneObject* object, NetConnection* owner) {
    return replication.Spawn(object, owner);
}

void NetManager::Unspawn(SceneObject* object) {
    replication.Unspawn(object);
}

bool NetManager::AddPlayerForConnection(NetConnection& connection, SceneObject* player,
                                        int16_t playerControllerId) {
    return replication.AddPlayerForConnection(connection, player, playerControllerId);
}

bool NetManager::IsVisibleTo(const NetIdentity& identity, const NetConnection& connection) const {
    return replication.IsVisibleTo(identity, connection);
}

std::vector<NetIdentity*> NetManager::LocalPlayers() const {
    return replication.LocalPlayers();
}

// Keeps the layer's own handlers out of reach: the four methods below can neither replace nor
// remove a handler whose id is under FirstGameMessageId. They return nothing, so the log line is
// the caller's only sign of a refusal.
bool NetManager::CheckGameMessageId(MessageId id) const {
    if (id >= FirstGameMessageId) return true;
    Log::Error("[NetManager] message id {} belongs to the layer; game messages start at {}", id,
               FirstGameMessageId);
    return false;
}

void NetManager::RegisterServerHandler(MessageId id, MessageHandlers::Handler handler) {
    if (CheckGameMessageId(id)) transport.ServerHandlers().Register(id, std::move(handler));
}

void NetManager::RegisterClientHandler(MessageId id, MessageHandlers::Handler handler) {
    if (CheckGameMessageId(id)) transport.ClientHandlers().Register(id, std::move(handler));
}

void NetManager::UnregisterServerHandler(MessageId id) {
    if (CheckGameMessageId(id)) transport.ServerHandlers().Unregister(id);
}

void NetManager::UnregisterClientHandler(MessageId id) {
    if (CheckGameMessageId(id)) transport.ClientHandlers().Unregister(id);
}

bool NetManager::SendToClient(NetConnection& connection, MessageId id, const NetMessage& message,
                              NetChannel channel) {
    // WriteChecked must run first, as it fills the shared message writer that Send then reads;
    // when it fails, the && keeps the writer's contents from being sent.
    return transport.WriteChecked(id, message) && connection.Send(channel, transport.MessageWriter());
}

int NetManager::SendToReady(MessageId id, const NetMessage& message, NetChannel channel) {
    // The message is written once and the same bytes go to every receiver; one that fails the
    // check goes to nobody and yields 0.
    if (!transport.WriteChecked(id, message)) return 0;
    return transport.SendToReady(transport.MessageWriter().Bytes(), channel, true);
}

int NetManager::SendToAll(MessageId id, const NetMessage& message, NetChannel channel) {
    if (!transport.WriteChecked(id, message)) return 0;
    return transport.SendToAll(transport.MessageWriter().Bytes(), channel);
}

bool NetManager::SendToServer(MessageId id, const NetMessage& message, NetChannel channel) {
    NetConnection* c = ClientConnection();
    if (c == nullptr) {
        Log::Warning("[NetManager] message {} not sent: no client is connected", id);
        return false;
    }
    return transport.WriteChecked(id, message) && c->Send(channel, transport.MessageWriter());
}

void NetManager::NetworkReceive() {
    transport.Poll();
    // The flag is read after Poll, since a handler that ran inside it may have stopped the server.
    if (serverActive) GuardConnections();
}

void NetManager::NetworkSend() {
    if (serverActive) {
        const double now = Time::UnscaledTime();
        // The small margin absorbs rounding: with an interval of 0.1, a call 0.0999999 s after the
        // last pass counts as due instead of waiting for another frame.
        if (now - lastReplicationTime >= sendInterval - 1e-6) {
            // Takes the current time, not the previous time plus the interval, so a long frame is
            // not made up for: after 0.25 s at an interval of 0.1 one pass runs, not two.
            lastReplicationTime = now;
            replication.ReplicationPass();
        }
        // Runs on each call while the server is active, not only when a pass is due, and after the
        // pass when both happen.
        replication.SendQueuedPoses();
    }
    // Outside the server branch, so that a pure client's outgoing data is flushed too.
    transport.Flush(serverActive);
}

// Runs for every scene load, also those the session did not ask for; a name that matches no
// pending load is ignored. The pending name is cleared first, so a later reload of the same scene
// is not taken for the answer to this request.
void NetManager::HandleSceneLoaded(const std::string& sceneName) {
    if (serverActive && sceneName == serverLoadingScene) {
        serverLoadingScene.clear();
        AssignSceneIds(sceneName);
        replication.SpawnSceneObjects();
        // Clients hear of the scene only after the server has loaded it and spawned its objects.
        for (NetConnection* c : Connections()) SendSceneName(*c);
        OnServerSceneChanged(sceneName);
    } else if (clientActive && !serverActive && sceneName == clientLoadingScene) {
        clientLoadingScene.clear();
        AssignSceneIds(sceneName);
        // Only a pure client gets here. It holds its scene objects back until the server spawns
        // them; a host shares the server's objects and takes the branch above.
        replication.HoldClientSceneObjects();
        FinishClientSceneChange(true);
    }
}

void NetManager::AssignSceneIds(const std::string& sceneName) {
    // The scene's networked objects in creation order, numbered alike in every process that
    // built the same scene. Authored ids are kept and take no number.
    uint32_t ordinal = 0;
    for (NetIdentity* identity : World::Get().FindAllOfType<NetIdentity>(true)) {
        // Template clones are matched by template id and spawned objects already have a NetId, so
        // neither needs a scene id. Objects numbered by an earlier call are skipped as well, so
        // their ids stay the same.
        if (identity->templateId != 0 || identity->IsSpawned() || identity->sceneId != 0) continue;
        // In a scene named "Pit" the first object hashes "Pit/1" and the second "Pit/2". A
        // different creation order in one process would pair the wrong objects.
        identity->sceneId = NetNameHash(sceneName + "/" + std::to_string(++ordinal));
    }
}

void NetManager::ServerChangeScene(const std::string& sceneName) {
    if (!serverActive) {
        Log::Warning("[NetManager] ServerChangeScene('{}') called without an active server", sceneName);
        return;
    }
    if (!SceneManager::HasScene(sceneName)) {
        Log::Error("[NetManager] cannot change to scene '{}': no such scene", sceneName);
        return;
    }
    // Both names are set before LoadScene, because HandleSceneLoaded may run inside that call and
    // compares against serverLoadingScene.
    networkSceneName = sceneName;
    serverLoadingScene = sceneName;
    // Each client has to report ready again for the new scene; until then it does not count as
    // ready.
    for (NetConnection* c : Connections()) c->isReady = false;
    // Loads now outside a frame (HandleSceneLoaded runs inside), else at the end of this frame.
    SceneManager::LoadScene(sceneName);
}

}  // namespace arena
