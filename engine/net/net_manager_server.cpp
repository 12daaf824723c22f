// The server side of NetManager: connections, the client messages it accepts, spawning, players
// and the replication pass.

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/base/time.h"
#include "engine/net/enet_server.h"
#include "engine/net/local_connection_pair.h"
#include "engine/net/net_behaviour.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_manager.h"
#include "engine/net/net_transform.h"
#include "engine/scene/world.h"

#include <algorithm>

namespace arena {
namespace {

// A state update packet is closed once it passes this, so one packet never grows without bound.
constexpr size_t MaxStateUpdateBytes = 16 * 1024;

const std::vector<PlayerController>& NoPlayers() {
    static const std::vector<PlayerController> none;
    return none;
}

}  // namespace

void NetManager::RegisterLayerHandlers() {
    transport.ServerHandlers().Register(LayerMessageId::Ready,
                                        [this](NetConnection& c, NetReader& r) { ServerHandleReady(c, r); });
    transport.ServerHandlers().Register(
        LayerMessageId::AddPlayer, [this](NetConnection& c, NetReader& r) { ServerHandleAddPlayer(c, r); });
    transport.ServerHandlers().Register(
        LayerMessageId::Command, [this](NetConnection& c, NetReader& r) { ServerHandleCommand(c, r); });
    transport.ServerHandlers().Register(LayerMessageId::Transform, [this](NetConnection& c, NetReader& r) {
        NetTransform::HandleServerMessage(*this, c, r);
    });

    transport.ClientHandlers().Register(LayerMessageId::SceneChange,
                                        [this](NetConnection&, NetReader& r) { ClientHandleSceneChange(r); });
    transport.ClientHandlers().Register(LayerMessageId::Spawn,
                                        [this](NetConnection&, NetReader& r) { ClientHandleSpawn(r); });
    transport.ClientHandlers().Register(LayerMessageId::Destroy,
                                        [this](NetConnection&, NetReader& r) { ClientHandleDestroy(r); });
    transport.ClientHandlers().Register(LayerMessageId::StateUpdate,
                                        [this](NetConnection&, NetReader& r) { ClientHandleStateUpdate(r); });
    transport.ClientHandlers().Register(LayerMessageId::ClientCall, [this](NetConnection&, NetReader& r) {
        ClientHandleCall(r, NetCallKind::ClientCall);
    });
    transport.ClientHandlers().Register(LayerMessageId::TargetCall, [this](NetConnection&, NetReader& r) {
        ClientHandleCall(r, NetCallKind::TargetCall);
    });
    transport.ClientHandlers().Register(LayerMessageId::ListChange,
                                        [this](NetConnection&, NetReader& r) { ClientHandleListChange(r); });
    transport.ClientHandlers().Register(LayerMessageId::Transform, [this](NetConnection&, NetReader& r) {
        NetTransform::HandleClientMessage(*this, r);
    });
}

void NetManager::ServerConnected(NetConnection& connection) {
    if (!serverActive) {
        connection.Disconnect(DisconnectReason::ServerStopped);
        return;
    }
    if (refuseNewClients && !IsLocalConnection(connection) && !connection.IsObserver()) {
        Log::Warning("[NetManager] refused {}: server busy", connection.Address());
        connection.Disconnect(DisconnectReason::ServerBusy);
        return;
    }
    transport.AddConnection(connection);
    auto state = std::make_unique<NetServerConnectionState>();
    state->guard.waitingForReadySince = Time::UnscaledTime();
    state->seesEverything = connection.IsObserver();
    connection.SetState(std::move(state));
    connection.isReady = false;
    Log::Info("[NetManager] client connection {} ({}) connected", connection.Id(), connection.Address());
    OnServerConnect(connection);
    // While the server changes scene, the scene's name goes to everyone once it has loaded.
    if (serverLoadingScene.empty() && connection.IsConnected()) SendSceneName(connection);
}

void NetManager::ServerReceived(NetConnection& connection, std::span<const uint8_t> packet) {
    if (!serverActive || !connection.IsConnected()) return;
    transport.DispatchServer(connection, packet);
}

void NetManager::ServerDisconnected(NetConnection& connection, DisconnectReason reason) {
    if (!transport.RemoveConnection(connection)) return;
    if (auto* state = connection.State<NetServerConnectionState>()) {
        state->endReason = reason;
        if (const int held = state->guard.TakeSuppressed(Time::UnscaledTime(), true))
            Log::Warning("[NetManager] connection {} ({}): {} more log lines were held back", connection.Id(),
                         connection.Address(), held);
    }
    Log::Info("[NetManager] client connection {} ({}) disconnected", connection.Id(), connection.Address());
    OnServerDisconnect(connection);
    // What it owned and is left falls back to the server.
    for (auto& [id, ref] : spawned) {
        NetIdentity* identity = ref.Get();
        if (identity != nullptr && identity->NetworkState().ownerConnection == connection.Id()) {
            identity->NetworkState().ownerConnection = 0;
            identity->NetworkState().hasAuthority = true;
        }
    }
}

void NetManager::OnServerDisconnect(NetConnection& connection) {
    DestroyPlayersForConnection(connection);
}

void NetManager::LogFromConnection(const NetConnection& connection, LogLevel level, std::string_view line) {
    auto* state = connection.State<NetServerConnectionState>();
    if (state != nullptr && !state->guard.AllowLogLine(connectionLimits, Time::UnscaledTime())) return;
    Log::Write(level, line);
}

void NetManager::CountProtocolFault(NetConnection& connection, std::string_view what) {
    auto* state = connection.State<NetServerConnectionState>();
    if (state == nullptr || !connection.IsConnected() || IsLocalConnection(connection)) return;
    if (!state->guard.AddFault(connectionLimits, Time::UnscaledTime())) return;
    Log::Warning("[NetManager] disconnecting client connection {} ({}): it keeps sending what it may not "
                 "(last: {})",
                 connection.Id(), connection.Address(), what);
    connection.Disconnect(DisconnectReason::BadMessage);
}

void NetManager::GuardConnections() {
    const double now = Time::UnscaledTime();
    for (NetConnection* c : Connections()) {
        auto* state = c->State<NetServerConnectionState>();
        if (state == nullptr) continue;
        if (const int held = state->guard.TakeSuppressed(now))
            Log::Warning("[NetManager] connection {} ({}): {} more log lines held back in the last second",
                         c->Id(), c->Address(), held);
        // While the server loads a scene nobody can be ready; the wait starts when it is told.
        if (readyTimeout <= 0 || c->isReady || !c->IsConnected() || IsLocalConnection(*c) ||
            !serverLoadingScene.empty() || now - state->guard.waitingForReadySince < readyTimeout)
            continue;
        Log::Warning("[NetManager] disconnecting client connection {} ({}): not ready within {} s", c->Id(),
                     c->Address(), readyTimeout);
        c->Disconnect(DisconnectReason::ReadyTimeout);
    }
}

void NetManager::SendSceneName(NetConnection& connection) {
    if (auto* state = connection.State<NetServerConnectionState>())
        state->guard.waitingForReadySince = Time::UnscaledTime();
    WriteMessage(transport.MessageWriter(), LayerMessageId::SceneChange,
                 [&](NetWriter& w) { SceneNameMessage{networkSceneName}.Write(w); });
    connection.Send(NetChannel::Reliable, transport.MessageWriter());
}

void NetManager::ServerHandleReady(NetConnection& connection, NetReader& reader) {
    SceneNameMessage message;
    if (!message.Read(reader)) return;
    if (connection.isReady) return CountProtocolFault(connection, "ready again");
    if (!serverLoadingScene.empty() || message.sceneName != networkSceneName) {
        // Meant for a scene the server has left; the client says ready again for the new one.
        // Once in a while that is a race; again and again it is a client that means harm.
        LogFromConnection(connection, LogLevel::Info,
                          fmt::format("[NetManager] connection {} is ready for scene {}, the server runs '{}'; "
                                      "ignored",
                                      connection.Id(), text::ForLog(message.sceneName), networkSceneName));
        return CountProtocolFault(connection, "ready for another scene");
    }
    OnServerReady(connection);
}

void NetManager::OnServerReady(NetConnection& connection) {
    SetClientReady(connection);
}

void NetManager::SetClientReady(NetConnection& connection) {
    if (!serverActive || connection.isReady) return;
    connection.isReady = true;
    // A client that was not ready holds none of the server's objects (it changed scene).
    if (auto* state = connection.State<NetServerConnectionState>()) state->visible.Clear();
    for (const Ref<NetIdentity>& ref : SpawnedSnapshot()) {
        NetIdentity* identity = ref.Get();
        if (identity == nullptr || !identity->NetworkState().isServer || !connection.IsConnected()) continue;
        if (IsLocalConnection(connection)) {
            StartOnHostClient(*identity);
        } else if (IsRelevant(*identity, connection)) {
            objectWriter.Reset();
            WriteInitialBlocks(*identity, objectWriter);
            SendSpawn(connection, *identity, objectWriter.Bytes());
        }
    }
}

void NetManager::ServerHandleAddPlayer(NetConnection& connection, NetReader& reader) {
    AddPlayerMessage message;
    if (!message.Read(reader)) return;
    if (!connection.isReady) {
        LogFromConnection(connection, LogLevel::Warning,
                          fmt::format("[NetManager] connection {} asked for a player before it was ready; ignored",
                                      connection.Id()));
        return CountProtocolFault(connection, "player before ready");
    }
    // Checked before the game makes anything, so a repeated request costs no clone.
    const std::vector<PlayerController>& players = PlayerControllers(connection);
    const auto live = std::count_if(players.begin(), players.end(), [](const PlayerController& p) { return p.object; });
    if (live >= maxPlayersPerConnection) {
        auto* state = connection.State<NetServerConnectionState>();
        if (state != nullptr && !state->guard.warnedPlayerLimit) {
            state->guard.warnedPlayerLimit = true;
            LogFromConnection(connection, LogLevel::Warning,
                              fmt::format("[NetManager] connection {} asked for player {} beyond its {} "
                                          "player(s); refused, and so are its further requests",
                                          connection.Id(), message.playerControllerId, maxPlayersPerConnection));
        }
        return CountProtocolFault(connection, "more players");
    }
    for (const PlayerController& p : players) {
        if (p.object && p.playerControllerId == message.playerControllerId) {
            LogFromConnection(connection, LogLevel::Warning,
                              fmt::format("[NetManager] connection {} asked again for player {}; ignored",
                                          connection.Id(), message.playerControllerId));
            return CountProtocolFault(connection, "player it has");
        }
    }
    NetReader extra(message.extraMessage);
    OnServerAddPlayer(connection, message.playerControllerId, extra);
    if (!extra.Ok()) reader.Fail(extra.Error());
}

void NetManager::OnServerAddPlayer(NetConnection& connection, int16_t playerControllerId, NetReader&) {
    if (!playerTemplate) {
        LogFromConnection(connection, LogLevel::Error,
                          fmt::format("[NetManager] connection {} asked for a player, but no player template is set",
                                      connection.Id()));
        return;
    }
    SceneObject* player = World::Get().Clone(*playerTemplate.Get());
    AddPlayerForConnection(connection, player, playerControllerId);
}

void NetManager::ServerHandleCommand(NetConnection& connection, NetReader& reader) {
    CallHeader header;
    if (!header.Read(reader)) return;
    const NetCallInfo* call = NetCallRegistry::Find(header.callId);
    if (call == nullptr || call->kind != NetCallKind::Command) return reader.Fail("unknown command id");
    NetIdentity* identity = FindObject(header.netId);
    if (identity == nullptr || !identity->NetworkState().isServer) {
        // Also a command sent just before the object went: not a fault, but limited.
        LogFromConnection(connection, LogLevel::Info,
                          fmt::format("[NetManager] command {} from connection {} for unknown object {}; ignored",
                                      call->name, connection.Id(), header.netId));
        return;
    }
    NetBehaviour* behaviour = BehaviourAt(*identity, header.behaviourIndex);
    if (behaviour == nullptr) return reader.Fail("behaviour index out of range");
    if (identity->NetworkState().ownerConnection != connection.Id()) {
        LogFromConnection(connection, LogLevel::Warning,
                          fmt::format("[NetManager] dropped command {} on object {} from connection {}: it does "
                                      "not own the object",
                                      call->name, header.netId, connection.Id()));
        return CountProtocolFault(connection, "command for another's object");
    }
    if (!call->invoke(*behaviour, reader) && reader.Ok()) reader.Fail("command of another class");
}

bool NetManager::Spawn(SceneObject* object, NetConnection* owner) {
    if (!serverActive) {
        Log::Warning("[NetManager] Spawn of '{}' called without an active server",
                     object ? object->Name() : "null");
        return false;
    }
    NetIdentity* identity = object ? object->GetComponent<NetIdentity>() : nullptr;
    if (identity == nullptr || object->IsTemplate() || object->IsDestroying()) {
        Log::Error("[NetManager] cannot spawn '{}': not a live object with a NetIdentity",
                   object ? object->Name() : "null");
        return false;
    }
    if (identity->IsSpawned()) {
        Log::Warning("[NetManager] '{}' is already spawned as {}", object->Name(),
                     identity->NetworkState().netId);
        return false;
    }
    if (identity->templateId == 0 && identity->sceneId == 0) {
        Log::Error("[NetManager] cannot spawn '{}': it comes from no registered template and no scene",
                   object->Name());
        return false;
    }
    identity->CollectBehaviours();
    if (identity->Behaviours().size() > 255) {
        Log::Error("[NetManager] cannot spawn '{}': more than 255 NetBehaviours", object->Name());
        return false;
    }
    identity->NetworkState().netId = nextNetId++;
    identity->NetworkState().viewSlot = TakeViewSlot();
    identity->NetworkState().manager.Reset(this);
    identity->NetworkState().isServer = true;
    identity->NetworkState().ownerConnection = owner ? owner->Id() : 0;
    identity->NetworkState().hasAuthority = owner == nullptr;
    identity->NetworkState().spawning = true;
    spawned[identity->NetworkState().netId] = Ref<NetIdentity>(identity);
    for (const auto& b : identity->Behaviours())
        if (NetBehaviour* behaviour = b.Get()) behaviour->RunStartServer();
    identity->NetworkState().spawning = false;
    if (!identity->IsSpawned()) return false;  // unspawned by a hook

    objectWriter.Reset();
    WriteInitialBlocks(*identity, objectWriter);
    for (NetConnection* c : Connections()) {
        if (!c->isReady) continue;
        if (IsLocalConnection(*c))
            StartOnHostClient(*identity);
        else if (IsRelevant(*identity, *c))
            SendSpawn(*c, *identity, objectWriter.Bytes());
    }
    // Everyone who sees the object has its whole state now.
    for (const auto& b : identity->Behaviours())
        if (NetBehaviour* behaviour = b.Get()) behaviour->ClearDirtyBits();
    return true;
}

void NetManager::WriteInitialBlocks(NetIdentity& identity, NetWriter& out) {
    for (const auto& b : identity.Behaviours()) {
        blockWriter.Reset();
        if (NetBehaviour* behaviour = b.Get()) behaviour->WriteState(blockWriter, true);
        out.WritePackedUInt32(static_cast<uint32_t>(blockWriter.Size()));
        out.WriteBytes(blockWriter.Bytes());
    }
}

void NetManager::SendSpawn(NetConnection& connection, NetIdentity& identity,
                           std::span<const uint8_t> blocks) {
    SpawnHeader header;
    header.netId = identity.NetworkState().netId;
    const bool owned = identity.NetworkState().ownerConnection == connection.Id();
    header.flags = (owned ? SpawnFlags::Owned : 0) |
                   (owned && identity.NetworkState().playerControllerId >= 0 ? SpawnFlags::LocalPlayer : 0) |
                   (identity.IsSceneObject() ? SpawnFlags::SceneObject : 0);
    header.templateOrSceneId = identity.IsSceneObject() ? identity.sceneId : identity.templateId;
    const Transform& t = identity.Object().GetTransform();
    header.position = t.Position();
    header.rotation = t.Rotation();
    header.playerControllerId = identity.NetworkState().playerControllerId;
    header.blockCount = static_cast<uint8_t>(identity.Behaviours().size());
    WriteMessage(transport.MessageWriter(), LayerMessageId::Spawn, [&](NetWriter& w) {
        header.Write(w);
        w.WriteBytes(blocks);
    });
    if (connection.Send(NetChannel::Reliable, transport.MessageWriter()))
        if (auto* state = connection.State<NetServerConnectionState>())
            state->visible.Add(identity.NetworkState().viewSlot);
}

void NetManager::StartOnHostClient(NetIdentity& identity) {
    // The host's own client sees the server's object itself: only the client-side start runs.
    const bool owned = transport.HasLocalPair() &&
                       identity.NetworkState().ownerConnection == transport.LocalServerSide()->Id();
    const bool becomesLocalPlayer =
        owned && identity.NetworkState().playerControllerId >= 0 && !identity.NetworkState().isLocalPlayer;
    const bool starts = !identity.NetworkState().isClient;
    identity.NetworkState().isClient = true;
    if (owned) identity.NetworkState().hasAuthority = true;
    if (becomesLocalPlayer) identity.NetworkState().isLocalPlayer = true;
    for (const auto& b : identity.Behaviours()) {
        NetBehaviour* behaviour = b.Get();
        if (behaviour == nullptr) continue;
        if (starts) behaviour->RunStartClient();
        if (becomesLocalPlayer) behaviour->RunStartLocalPlayer();
    }
}

void NetManager::Unspawn(SceneObject* object) {
    NetIdentity* identity = object ? object->GetComponent<NetIdentity>() : nullptr;
    if (identity == nullptr || !identity->NetworkState().isServer ||
        identity->NetworkState().manager.Get() != this)
        return;
    SendDestroy(*identity);
    for (NetConnection* c : Connections()) {
        auto* state = c->State<NetServerConnectionState>();
        if (state == nullptr) continue;
        std::erase_if(state->players, [&](const PlayerController& p) { return p.object.Get() == object; });
    }
    spawned.erase(identity->NetworkState().netId);
    ReturnViewSlot(*identity);
    identity->ClearNetworkState();
}

void NetManager::Destroy(SceneObject* object) {
    World::Get().Destroy(object);
}

void NetManager::SendDestroy(NetIdentity& identity) {
    for (NetConnection* c : Connections())
        if (!IsLocalConnection(*c)) SendDestroyTo(*c, identity);
    if (identity.NetworkState().isClient) StopOnClient(identity);
}

void NetManager::IdentityDestroyed(NetIdentity& identity) {
    if (identity.NetworkState().isServer && serverActive) {
        SendDestroy(identity);
    } else if (identity.NetworkState().isClient) {
        StopOnClient(identity);
    }
    const auto found = spawned.find(identity.NetworkState().netId);
    if (found != spawned.end() && found->second.Get() == &identity) spawned.erase(found);
    if (identity.NetworkState().isServer) ReturnViewSlot(identity);
    if (identity.sceneId != 0) {
        const auto held = heldSceneObjects.find(identity.sceneId);
        if (held != heldSceneObjects.end() && held->second.Get() == &identity) heldSceneObjects.erase(held);
    }
}

void NetManager::SpawnSceneObjects() {
    for (NetIdentity* identity : World::Get().FindAllOfType<NetIdentity>(false))
        if (identity->IsSceneObject() && !identity->IsSpawned()) Spawn(&identity->Object());
}

bool NetManager::AddPlayerForConnection(NetConnection& connection, SceneObject* player,
                                        int16_t playerControllerId) {
    if (!serverActive) {
        Log::Warning("[NetManager] AddPlayerForConnection called without an active server");
        return false;
    }
    auto* state = connection.State<NetServerConnectionState>();
    NetIdentity* identity = player ? player->GetComponent<NetIdentity>() : nullptr;
    if (state == nullptr || identity == nullptr) {
        Log::Error("[NetManager] cannot add a player for connection {}: no such connection or no NetIdentity",
                   connection.Id());
        return false;
    }
    if (playerControllerId < 0 || playerControllerId > MaxPlayerControllerId) {
        Log::Error("[NetManager] player controller id {} is out of range 0-{}", playerControllerId,
                   MaxPlayerControllerId);
        return false;
    }
    for (const PlayerController& p : state->players) {
        if (p.playerControllerId == playerControllerId && p.object) {
            Log::Error("[NetManager] connection {} already has player {}", connection.Id(),
                       playerControllerId);
            return false;
        }
    }
    std::erase_if(state->players, [](const PlayerController& p) { return !p.object; });
    identity->NetworkState().playerControllerId = playerControllerId;
    if (!identity->IsSpawned()) {
        if (!Spawn(player, &connection)) return false;
    } else {
        // Already networked: hand it over and tell everyone who sees it (clients update their copy).
        identity->NetworkState().ownerConnection = connection.Id();
        identity->NetworkState().hasAuthority = false;
        objectWriter.Reset();
        WriteInitialBlocks(*identity, objectWriter);
        for (NetConnection* c : Connections()) {
            if (!c->isReady) continue;
            if (IsLocalConnection(*c))
                StartOnHostClient(*identity);
            else if (IsVisibleTo(*identity, *c) || IsRelevant(*identity, *c))
                SendSpawn(*c, *identity, objectWriter.Bytes());
        }
    }
    state->players.push_back({playerControllerId, Ref<SceneObject>(player)});
    return true;
}

void NetManager::DestroyPlayersForConnection(NetConnection& connection) {
    auto* state = connection.State<NetServerConnectionState>();
    if (state == nullptr) return;
    for (const PlayerController& p : state->players)
        if (SceneObject* object = p.object.Get()) World::Get().Destroy(object);
    state->players.clear();
}

DisconnectReason NetManager::EndReason(const NetConnection& connection) const {
    const auto* state = connection.State<NetServerConnectionState>();
    return state ? state->endReason : DisconnectReason::None;
}

void NetManager::SetViewTarget(NetConnection& connection, arena::NetId target) {
    if (auto* state = connection.State<NetServerConnectionState>()) state->viewTarget = target;
}

arena::NetId NetManager::ViewTarget(const NetConnection& connection) const {
    const auto* state = connection.State<NetServerConnectionState>();
    return state ? state->viewTarget : EmptyNetId;
}

const std::vector<PlayerController>& NetManager::PlayerControllers(const NetConnection& connection) const {
    const auto* state = connection.State<NetServerConnectionState>();
    return state ? state->players : NoPlayers();
}

uint8_t NetManager::WriteChangedBlocks(NetIdentity& identity, bool anyViewer) {
    objectWriter.Reset();
    uint8_t blocks = 0;
    for (size_t i = 0; i < identity.Behaviours().size(); ++i) {
        NetBehaviour* behaviour = identity.Behaviours()[i].Get();
        if (behaviour == nullptr || behaviour->DirtyBits() == 0) continue;
        // Nobody to tell: the change is part of the initial state a later spawn sends.
        if (!anyViewer) {
            behaviour->ClearDirtyBits();
            continue;
        }
        blockWriter.Reset();
        const bool changed = behaviour->WriteState(blockWriter, false);
        behaviour->ClearDirtyBits();
        if (!changed) continue;
        objectWriter.WriteUInt8(static_cast<uint8_t>(i));
        objectWriter.WritePackedUInt32(static_cast<uint32_t>(blockWriter.Size()));
        objectWriter.WriteBytes(blockWriter.Bytes());
        ++blocks;
    }
    return blocks;
}

void NetManager::ReplicationPass() {
    if (relevance) return RelevantReplicationPass();
    // Every ready client gets the same bytes; the host's own client shares the objects.
    std::vector<NetConnection*> targets;
    for (NetConnection* c : Connections())
        if (c->isReady && !IsLocalConnection(*c)) targets.push_back(c);
    auto flush = [&] {
        if (stateWriter.Size() > 2)
            for (NetConnection* c : targets) c->Send(NetChannel::Reliable, stateWriter);
        stateWriter.Reset();
        stateWriter.WriteUInt16(LayerMessageId::StateUpdate);
    };
    stateWriter.Reset();
    stateWriter.WriteUInt16(LayerMessageId::StateUpdate);
    for (auto& [netId, ref] : spawned) {
        NetIdentity* identity = ref.Get();
        if (identity == nullptr || !identity->NetworkState().isServer) continue;
        const uint8_t blocks = WriteChangedBlocks(*identity, !targets.empty());
        if (blocks == 0) continue;
        stateWriter.WriteNetId(netId);
        stateWriter.WriteUInt8(blocks);
        stateWriter.WriteBytes(objectWriter.Bytes());
        if (stateWriter.Size() >= MaxStateUpdateBytes) flush();
    }
    flush();
}

}  // namespace arena
