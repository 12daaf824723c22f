// The client side of NetManager: the connection's life, scene changes, and the messages the server
// sends. On a host the own client shares the server's objects, so spawns, destroys and state never
// reach it as messages; scene names, calls and the game's messages do.

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/net/net_behaviour.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_manager.h"
#include "engine/net/synced_struct_list.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"

namespace arena {

void NetManager::ResetClientState() {
    clientConnectReported = false;
    clientLoadedScene = false;
    clientTransportOpened = false;
    clientLoadingScene.clear();
    if (!serverActive) networkSceneName.clear();
}

void NetManager::ClientConnected(NetConnection& connection) {
    clientTransportOpened = true;
    connection.isReady = false;
    // OnClientConnect waits for the server's scene name, the first thing it sends.
    Log::Info("[NetManager] client connected to {}", connection.Address());
}

void NetManager::ClientReceived(NetConnection& connection, std::span<const uint8_t> packet) {
    if (!clientActive || !connection.IsConnected()) return;
    transport.DispatchClient(connection, packet);
}

void NetManager::ClientDisconnected(NetConnection& connection, DisconnectReason reason) {
    if (!clientActive) return;
    Log::Info("[NetManager] client connection to {} ended: {}", connection.Address(),
              DisconnectReasonText(reason));
    OnClientError(static_cast<int>(reason));
    if (clientActive && clientTransportOpened) OnClientDisconnect(connection);
    StopClient();
}

void NetManager::OnClientConnect(NetConnection&) {
    if (clientLoadedScene) return;
    ClientReady();
    if (autoCreatePlayer) ClientAddPlayer(0);
}

void NetManager::OnClientSceneChanged(NetConnection&) {
    ClientReady();
    if (autoCreatePlayer && LocalPlayers().empty()) ClientAddPlayer(0);
}

void NetManager::ClientHandleSceneChange(NetReader& reader) {
    SceneNameMessage message;
    if (!message.Read(reader)) return;
    if (NetConnection* c = ClientConnection()) c->isReady = false;
    networkSceneName = message.sceneName;
    const std::string& name = message.sceneName;
    if (serverActive) {
        // A host's own client: the server has loaded the scene already.
        FinishClientSceneChange(false);
    } else if (name.empty() ||
               (name == SceneManager::ActiveSceneName() &&
                (!clientConnectReported || sceneLoads != sceneLoadsAtClientChange))) {
        // Joining a server that runs the scene this client is in, or (a server in this process)
        // one that has loaded it since. Told the scene again with no load since, the server has
        // loaded it afresh elsewhere (its next match), so the client does too (below).
        AssignSceneIds(SceneManager::ActiveSceneName());
        HoldClientSceneObjects();
        FinishClientSceneChange(false);
    } else if (!SceneManager::HasScene(name)) {
        Log::Error("[NetManager] the server runs scene {}, which this client does not have", text::ForLog(name));
        FinishClientSceneChange(false);
    } else {
        clientLoadingScene = name;
        SceneManager::LoadScene(name);  // HandleSceneLoaded finishes the change
    }
}

void NetManager::FinishClientSceneChange(bool loaded) {
    NetConnection* connection = ClientConnection();
    if (connection == nullptr || !connection->IsConnected()) return;
    sceneLoadsAtClientChange = sceneLoads;
    if (!clientConnectReported) {
        clientConnectReported = true;
        clientLoadedScene = loaded;
        OnClientConnect(*connection);
        if (!loaded) return;
        connection = ClientConnection();
        if (connection == nullptr || !connection->IsConnected()) return;
    } else {
        clientLoadedScene = clientLoadedScene || loaded;
    }
    OnClientSceneChanged(*connection);
}

void NetManager::HoldClientSceneObjects() {
    for (NetIdentity* identity : World::Get().FindAllOfType<NetIdentity>(true)) {
        if (!identity->IsSceneObject() || identity->IsSpawned()) continue;
        // Inactive until the server spawns it: the server may have removed it already.
        heldSceneObjects[identity->sceneId] = Ref<NetIdentity>(identity);
        identity->NetworkState().awaitingSpawn = true;
        identity->Object().SetActive(false);
    }
}

bool NetManager::ClientReady() {
    NetConnection* connection = ClientConnection();
    if (connection == nullptr || !connection->IsConnected()) {
        Log::Warning("[NetManager] ClientReady called without a connected client");
        return false;
    }
    if (connection->isReady) return true;
    connection->isReady = true;
    WriteMessage(transport.MessageWriter(), LayerMessageId::Ready,
                 [&](NetWriter& w) { SceneNameMessage{networkSceneName}.Write(w); });
    return connection->Send(NetChannel::Reliable, transport.MessageWriter());
}

bool NetManager::ClientAddPlayer(int16_t playerControllerId, const NetMessage* extraMessage) {
    NetConnection* connection = ClientConnection();
    if (connection == nullptr || !connection->IsConnected()) {
        Log::Warning("[NetManager] ClientAddPlayer called without a connected client");
        return false;
    }
    if (playerControllerId < 0 || playerControllerId > MaxPlayerControllerId) {
        Log::Error("[NetManager] player controller id {} is out of range 0-{}", playerControllerId,
                   MaxPlayerControllerId);
        return false;
    }
    blockWriter.Reset();
    if (extraMessage) extraMessage->Serialize(blockWriter);
    WriteMessage(transport.MessageWriter(), LayerMessageId::AddPlayer, [&](NetWriter& w) {
        AddPlayerMessage{playerControllerId, blockWriter.Bytes()}.Write(w);
    });
    return connection->Send(NetChannel::Reliable, transport.MessageWriter());
}

std::vector<NetIdentity*> NetManager::LocalPlayers() const {
    std::vector<NetIdentity*> out;
    for (const auto& [id, ref] : spawned) {
        NetIdentity* identity = ref.Get();
        if (identity != nullptr && identity->NetworkState().isLocalPlayer &&
            !identity->Object().IsDestroying())
            out.push_back(identity);
    }
    return out;
}

void NetManager::ClientHandleSpawn(NetReader& reader) {
    SpawnHeader header;
    if (!header.Read(reader) || serverActive) return;
    NetIdentity* identity = FindObject(header.netId);
    const bool isNew = identity == nullptr;
    bool activate = false;
    if (isNew) {
        if (header.flags & SpawnFlags::SceneObject) {
            const auto held = heldSceneObjects.find(header.templateOrSceneId);
            if (held == heldSceneObjects.end() || !held->second) {
                Log::Warning("[NetManager] spawn of scene object {} that this client does not hold; ignored",
                             header.templateOrSceneId);
                return;
            }
            identity = held->second.Get();
            heldSceneObjects.erase(held);
            identity->NetworkState().awaitingSpawn = false;
            activate = true;
        } else {
            SceneObject* templ = FindTemplate(header.templateOrSceneId);
            if (templ == nullptr) {
                Log::Warning("[NetManager] spawn of object {} from unknown template id {}; ignored",
                             header.netId, header.templateOrSceneId);
                return;
            }
            // Cloned inactive, so its hooks run once it holds the server's state.
            activate = templ->ActiveSelf();
            templ->SetActive(false);
            SceneObject* copy = World::Get().Clone(*templ, header.position, header.rotation);
            templ->SetActive(activate);
            identity = copy->GetComponent<NetIdentity>();
        }
        identity->CollectBehaviours();
        identity->NetworkState().netId = header.netId;
        identity->NetworkState().manager.Reset(this);
        spawned[header.netId] = Ref<NetIdentity>(identity);
    }
    SceneObject& object = identity->Object();
    if (isNew) object.GetTransform().SetPositionAndRotation(header.position, header.rotation);
    const bool wasLocalPlayer = identity->NetworkState().isLocalPlayer;
    identity->NetworkState().isClient = true;
    identity->NetworkState().hasAuthority = (header.flags & SpawnFlags::Owned) != 0;
    identity->NetworkState().isLocalPlayer = (header.flags & SpawnFlags::LocalPlayer) != 0;
    identity->NetworkState().playerControllerId = header.playerControllerId;
    if (header.blockCount != identity->Behaviours().size()) {
        reader.Fail("spawn does not match the object's behaviours");
    }
    for (size_t i = 0; i < identity->Behaviours().size() && reader.Ok(); ++i) {
        const uint32_t length = reader.ReadPackedUInt32();
        NetReader block(reader.ReadBytes(length));
        NetBehaviour* behaviour = identity->Behaviours()[i].Get();
        if (!reader.Ok() || behaviour == nullptr) break;
        behaviour->ReadState(block, true);
        if (!block.Ok()) reader.Fail(block.Error());
    }
    if (!reader.Ok()) {
        // The copy is of no use; the connection is dropped as a bad message next.
        spawned.erase(header.netId);
        identity->ClearNetworkState();
        if (!identity->IsSceneObject()) World::Get().Destroy(&object);
        return;
    }
    if (activate) object.SetActive(true);
    for (const auto& b : identity->Behaviours()) {
        NetBehaviour* behaviour = b.Get();
        if (behaviour == nullptr) continue;
        if (isNew) behaviour->RunStartClient();
        if (identity->NetworkState().isLocalPlayer && !wasLocalPlayer) behaviour->RunStartLocalPlayer();
    }
}

void NetManager::ClientHandleDestroy(NetReader& reader) {
    const arena::NetId netId = reader.ReadNetId();
    if (!reader.Ok() || serverActive) return;
    NetIdentity* identity = FindObject(netId);
    if (identity == nullptr) {
        Log::Info("[NetManager] destroy of unknown object {}; ignored", netId);
        return;
    }
    StopOnClient(*identity);
    spawned.erase(netId);
    const bool sceneObject = identity->IsSceneObject();
    identity->ClearNetworkState();
    if (sceneObject) {
        // Held again, so a later spawn of the same scene object finds it.
        heldSceneObjects[identity->sceneId] = Ref<NetIdentity>(identity);
        identity->NetworkState().awaitingSpawn = true;
        identity->Object().SetActive(false);
    } else {
        World::Get().Destroy(&identity->Object());
    }
}

void NetManager::ClientHandleStateUpdate(NetReader& reader) {
    if (serverActive) return;
    while (reader.Ok() && reader.Remaining() > 0) {
        const arena::NetId netId = reader.ReadNetId();
        const uint8_t blocks = reader.ReadUInt8();
        NetIdentity* identity = FindObject(netId);
        if (reader.Ok() && identity == nullptr)
            Log::Info("[NetManager] state of unknown object {}; skipped", netId);
        for (uint8_t k = 0; k < blocks && reader.Ok(); ++k) {
            const uint8_t index = reader.ReadUInt8();
            const uint32_t length = reader.ReadPackedUInt32();
            NetReader block(reader.ReadBytes(length));
            if (!reader.Ok() || identity == nullptr) continue;
            NetBehaviour* behaviour = BehaviourAt(*identity, index);
            if (behaviour == nullptr) return reader.Fail("behaviour index out of range");
            behaviour->ReadState(block, false);
            if (!block.Ok()) return reader.Fail(block.Error());
        }
    }
}

void NetManager::ClientHandleCall(NetReader& reader, NetCallKind kind) {
    CallHeader header;
    if (!header.Read(reader)) return;
    const NetCallInfo* call = NetCallRegistry::Find(header.callId);
    if (call == nullptr || call->kind != kind) return reader.Fail("unknown call id");
    NetIdentity* identity = FindObject(header.netId);
    if (identity == nullptr || !identity->NetworkState().isClient) {
        Log::Info("[NetManager] {} {} for unknown object {}; ignored", NetCallKindName(kind), call->name,
                  header.netId);
        return;
    }
    NetBehaviour* behaviour = BehaviourAt(*identity, header.behaviourIndex);
    if (behaviour == nullptr) return reader.Fail("behaviour index out of range");
    if (!call->invoke(*behaviour, reader) && reader.Ok()) reader.Fail("call of another class");
}

void NetManager::ClientHandleListChange(NetReader& reader) {
    ListChangeHeader header;
    if (!header.Read(reader) || serverActive) return;
    NetIdentity* identity = FindObject(header.netId);
    if (identity == nullptr) {
        Log::Info("[NetManager] list change of unknown object {}; ignored", header.netId);
        return;
    }
    NetBehaviour* behaviour = BehaviourAt(*identity, header.behaviourIndex);
    if (behaviour == nullptr || header.listIndex >= behaviour->SyncedLists().size())
        return reader.Fail("list index out of range");
    if (!behaviour->SyncedLists()[header.listIndex]->ApplyChange(static_cast<SyncedListOp>(header.op),
                                                                 reader) &&
        reader.Ok())
        reader.Fail("list change does not fit the list");
}

void NetManager::StopOnClient(NetIdentity& identity) {
    if (!identity.NetworkState().isClient) return;
    identity.NetworkState().isClient = false;
    identity.NetworkState().isLocalPlayer = false;
    for (const auto& b : identity.Behaviours())
        if (NetBehaviour* behaviour = b.Get()) behaviour->RunStopClient();
}

}  // namespace arena
