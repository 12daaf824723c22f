// The server side of NetReplication: the object table and templates, spawning and destroying on
// clients, players' objects, and the shared replication pass.

#include "engine/net/net_replication.h"

#include "engine/base/log.h"
#include "engine/net/net_behaviour.h"
#include "engine/net/net_hash.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_manager.h"
#include "engine/net/net_transport_hub.h"
#include "engine/scene/world.h"

#include <algorithm>

namespace arena {

NetReplication::NetReplication(NetManager& session, NetTransportHub& transport)
    : session(session), transport(transport) {}

// List changes and poses are built in the transport's message writer, the same one SendSpawn
// fills, so a packet has to be sent before another message is begun there.
NetWriter& NetReplication::ListChangeWriter() {
    return transport.MessageWriter();
}

NetWriter& NetReplication::PoseMessageWriter() {
    return transport.MessageWriter();
}

// Walks a snapshot instead of the table because StartOnHostClient runs hooks, which may spawn or
// unspawn and so change the map. Objects a hook destroys meanwhile come back as null handles and
// are passed over.
void NetReplication::SendObjectsTo(NetConnection& connection) {
    for (const Ref<NetIdentity>& ref : SpawnedSnapshot()) {
        NetIdentity* identity = ref.Get();
        // The connection is tested again for each object, so the loop stops writing spawns once
        // the connection has dropped halfway through.
        if (identity == nullptr || !identity->NetworkState().isServer || !connection.IsConnected()) continue;
        if (transport.IsLocalConnection(connection)) {
            StartOnHostClient(*identity);
        } else if (IsRelevant(*identity, connection)) {
            objectWriter.Reset();
            WriteInitialBlocks(*identity, objectWriter);
            SendSpawn(connection, *identity, objectWriter.Bytes());
        }
    }
}

// Owner 0 stands for the server, as in Spawn without an owner. The objects stay spawned; no
// message is sent from here, and only the server's own ownership and authority fields change.
void NetReplication::OwnerLeft(const NetConnection& connection) {
    for (auto& [id, ref] : spawned) {
        NetIdentity* identity = ref.Get();
        if (identity != nullptr && identity->NetworkState().ownerConnection == connection.Id()) {
            identity->NetworkState().ownerConnection = 0;
            identity->NetworkState().hasAuthority = true;
        }
    }
}

void NetReplication::StopServing() {
    for (const Ref<NetIdentity>& ref : SpawnedSnapshot()) {
        NetIdentity* identity = ref.Get();
        if (identity == nullptr) continue;
        // Read before the network state is cleared, since it decides afterwards whether the object
        // is destroyed or stays in the world.
        const bool sceneObject = identity->IsSceneObject();
        identity->ClearNetworkState();
        if (!sceneObject) World::Get().Destroy(&identity->Object());
    }
    // With the table empty no object holds a view slot, so numbering can restart at 0. The net id
    // counter is left as it is, so objects of a later serving period do not get the ids of this
    // one.
    spawned.clear();
    nextViewSlot = 0;
    freeViewSlots.clear();
}

void NetReplication::Clear() {
    for (auto& [id, ref] : spawned)
        if (NetIdentity* identity = ref.Get()) identity->ClearNetworkState();
    spawned.clear();
    nextViewSlot = 0;
    freeViewSlots.clear();
    heldSceneObjects.clear();
}

// The id is the hash of the name, which lets both sides arrive at the same id without exchanging
// it. Registering the same name again replaces its entry; a different name with an equal hash is
// refused, because a spawn message carries just the id and could not tell the two apart.
bool NetReplication::RegisterTemplate(const std::string& name, SceneObject* templ) {
    if (templ == nullptr || !templ->IsTemplate() || name.empty()) {
        Log::Error("[NetManager] '{}' is not a template and cannot be registered for spawning", name);
        return false;
    }
    auto* identity = templ->GetComponent<NetIdentity>();
    if (identity == nullptr) {
        Log::Error("[NetManager] template '{}' has no NetIdentity and cannot be spawned", name);
        return false;
    }
    const uint32_t id = NetNameHash(name);
    const auto found = templates.find(id);
    if (found != templates.end() && found->second.name != name) {
        Log::Error("[NetManager] templates '{}' and '{}' have the same id {}; rename one", found->second.name,
                   name, id);
        return false;
    }
    // Written after every check has passed, so a refused template keeps the id it had. Spawn later
    // relies on a templateId other than 0 to know that a client can build the object.
    identity->templateId = id;
    templates[id] = {name, Ref<SceneObject>(templ)};
    return true;
}

// Null means either that the id was not registered or that the registered template no longer
// exists, as the entry holds a handle.
SceneObject* NetReplication::FindTemplate(uint32_t templateId) const {
    const auto found = templates.find(templateId);
    return found == templates.end() ? nullptr : found->second.root.Get();
}

NetIdentity* NetReplication::FindObject(arena::NetId netId) const {
    const auto found = spawned.find(netId);
    return found == spawned.end() ? nullptr : found->second.Get();
}

std::vector<Ref<NetIdentity>> NetReplication::SpawnedSnapshot() const {
    std::vector<Ref<NetIdentity>> out;
    out.reserve(spawned.size());
    for (const auto& [id, ref] : spawned) out.push_back(ref);
    return out;
}

// The index comes straight from a message, so it is checked against the list here. With 3
// behaviours, 2 gives the last one and 3 gives null; an entry whose behaviour is gone gives null
// as well.
NetBehaviour* NetReplication::BehaviourAt(NetIdentity& identity, uint8_t index) const {
    const auto& list = identity.Behaviours();
    return index < list.size() ? list[index].Get() : nullptr;
}

// Failures are treated in two ways: a message that cannot be right (unknown id, bad index, wrong
// class) fails the reader, while one that may simply have crossed with a destroy is logged and
// dropped. The arguments are read by the call's own invoke, after the ownership check, so a
// refused command has no effect on the object.
void NetReplication::HandleCommand(NetConnection& connection, NetReader& reader) {
    CallHeader header;
    if (!header.Read(reader)) return;
    const NetCallInfo* call = NetCallRegistry::Find(header.callId);
    if (call == nullptr || call->kind != NetCallKind::Command) return reader.Fail("unknown command id");
    NetIdentity* identity = FindObject(header.netId);
    if (identity == nullptr || !identity->NetworkState().isServer) {
        // Also a command sent just before the object went: not a fault, but limited.
        session.LogFromConnection(
            connection, LogLevel::Info,
            fmt::format("[NetManager] command {} from connection {} for unknown object {}; ignored",
                        call->name, connection.Id(), header.netId));
        return;
    }
    NetBehaviour* behaviour = BehaviourAt(*identity, header.behaviourIndex);
    if (behaviour == nullptr) return reader.Fail("behaviour index out of range");
    // Objects owned by the server have owner 0 and are meant to match no client, so commands go
    // through just for the connection that Spawn, or a later handover, recorded as owner.
    if (identity->NetworkState().ownerConnection != connection.Id()) {
        session.LogFromConnection(
            connection, LogLevel::Warning,
            fmt::format("[NetManager] dropped command {} on object {} from connection {}: it does "
                        "not own the object",
                        call->name, header.netId, connection.Id()));
        return session.CountProtocolFault(connection, "command for another's object");
    }
    // A false result with the reader still good means the behaviour was not of the class the
    // command belongs to. If reading the arguments already failed, that first error is kept.
    if (!call->invoke(*behaviour, reader) && reader.Ok()) reader.Fail("command of another class");
}

// Works in a fixed order: refuse, assign the network state, enter the table, run the server start
// hooks, then write the state and send it. False means the object is not spawned by this call,
// including the case where one of its own hooks unspawned it.
bool NetReplication::Spawn(SceneObject* object, NetConnection* owner) {
    if (!session.IsServerActive()) {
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
    // A client makes its copy from a template id or finds it by scene id; with neither there would
    // be nothing to put in the spawn header.
    if (identity->templateId == 0 && identity->sceneId == 0) {
        Log::Error("[NetManager] cannot spawn '{}': it comes from no registered template and no scene",
                   object->Name());
        return false;
    }
    // Fixes the order of the behaviours. Their position in this list is their address in state
    // blocks, commands and calls, so the client collects its copy's list the same way.
    identity->CollectBehaviours();
    // The index and the block count each travel as one byte. 255 behaviours use indexes 0 to 254
    // and a count of 255; with 256 the count would wrap to 0.
    if (identity->Behaviours().size() > 255) {
        Log::Error("[NetManager] cannot spawn '{}': more than 255 NetBehaviours", object->Name());
        return false;
    }
    identity->NetworkState().netId = nextNetId++;
    identity->NetworkState().viewSlot = TakeViewSlot();
    identity->NetworkState().manager.Reset(&session);
    identity->NetworkState().isServer = true;
    identity->NetworkState().ownerConnection = owner ? owner->Id() : 0;
    identity->NetworkState().hasAuthority = owner == nullptr;
    identity->NetworkState().spawning = true;
    // Entered before the hooks run, so a hook that looks the object up by id, or unspawns it,
    // finds it in the table.
    spawned[identity->NetworkState().netId] = Ref<NetIdentity>(identity);
    for (const auto& b : identity->Behaviours())
        if (NetBehaviour* behaviour = b.Get()) behaviour->RunStartServer();
    identity->NetworkState().spawning = false;
    if (!identity->IsSpawned()) return false;  // unspawned by a hook

    // Written after the server start hooks, so whatever they set is part of the first state
    // clients receive.
    objectWriter.Reset();
    WriteInitialBlocks(*identity, objectWriter);
    for (NetConnection* c : transport.Connections()) {
        // Connections that are not ready yet are left out; SendObjectsTo gives them the object
        // when they become ready.
        if (!c->isReady) continue;
        if (transport.IsLocalConnection(*c))
            StartOnHostClient(*identity);
        else if (IsRelevant(*identity, *c))
            SendSpawn(*c, *identity, objectWriter.Bytes());
    }
    // Everyone who sees the object has its whole state now.
    for (const auto& b : identity->Behaviours())
        if (NetBehaviour* behaviour = b.Get()) behaviour->ClearDirtyBits();
    return true;
}

// Writes one length-prefixed block per behaviour, in list order and without an index. A behaviour
// that is gone still gets a block of length 0, so the number of blocks equals the blockCount in
// the header and later blocks keep their position.
void NetReplication::WriteInitialBlocks(NetIdentity& identity, NetWriter& out) {
    for (const auto& b : identity.Behaviours()) {
        blockWriter.Reset();
        if (NetBehaviour* behaviour = b.Get()) behaviour->WriteState(blockWriter, true);
        out.WritePackedUInt32(static_cast<uint32_t>(blockWriter.Size()));
        out.WriteBytes(blockWriter.Bytes());
    }
}

// The flags are worked out per receiver. For a player object with controller id 0 owned by
// connection 3, connection 3 gets Owned and LocalPlayer while connection 5 gets neither; an owned
// object with a negative controller id gets Owned alone.
void NetReplication::SendSpawn(NetConnection& connection, NetIdentity& identity,
                               std::span<const uint8_t> blocks) {
    SpawnHeader header;
    header.netId = identity.NetworkState().netId;
    const bool owned = identity.NetworkState().ownerConnection == connection.Id();
    header.flags = (owned ? SpawnFlags::Owned : 0) |
                   (owned && identity.NetworkState().playerControllerId >= 0 ? SpawnFlags::LocalPlayer : 0) |
                   (identity.IsSceneObject() ? SpawnFlags::SceneObject : 0);
    // The one field holds either kind of id, and the SceneObject flag above tells the client which
    // table to search.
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
    // The view slot is marked visible only after a successful send, so the connection's record
    // does not claim an object its client was not sent.
    if (connection.Send(NetChannel::Reliable, transport.MessageWriter()))
        if (auto* state = connection.State<NetServerConnectionState>())
            state->visible.Add(identity.NetworkState().viewSlot);
}

// May be called again for an object that has already started. RunStartClient then stays out
// because isClient is set, and the local player hooks run just when the object newly becomes the
// host's player, as after a handover in AddPlayerForConnection.
void NetReplication::StartOnHostClient(NetIdentity& identity) {
    // The host's own client sees the server's object itself: only the client-side start runs.
    const bool owned = transport.HasLocalPair() &&
                       identity.NetworkState().ownerConnection == transport.LocalServerSide()->Id();
    const bool becomesLocalPlayer =
        owned && identity.NetworkState().playerControllerId >= 0 && !identity.NetworkState().isLocalPlayer;
    const bool starts = !identity.NetworkState().isClient;
    // The flags are set before the loop, so every hook, including those of the first behaviour,
    // sees the object in its final role.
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

// Does nothing for an object that this session does not serve, such as one never spawned or
// already unspawned. The object itself stays in the world; only its networking ends.
void NetReplication::Unspawn(SceneObject* object) {
    NetIdentity* identity = object ? object->GetComponent<NetIdentity>() : nullptr;
    if (identity == nullptr || !identity->NetworkState().isServer ||
        identity->NetworkState().manager.Get() != &session)
        return;
    SendDestroy(*identity);
    for (NetConnection* c : transport.Connections()) {
        auto* state = c->State<NetServerConnectionState>();
        if (state == nullptr) continue;
        std::erase_if(state->players, [&](const PlayerController& p) { return p.object.Get() == object; });
    }
    // The table entry and the view slot are found through the network state, so both are given up
    // before that state is cleared.
    spawned.erase(identity->NetworkState().netId);
    ReturnViewSlot(*identity);
    identity->ClearNetworkState();
}

// The host's client gets no message, since it shares the object; its stop hooks are run directly
// instead.
void NetReplication::SendDestroy(NetIdentity& identity) {
    for (NetConnection* c : transport.Connections())
        if (!transport.IsLocalConnection(*c)) SendDestroyTo(*c, identity);
    if (identity.NetworkState().isClient) StopOnClient(identity);
}

// Serves both sides: a serving host or server tells its clients, and a client's copy just runs its
// stop hooks. The table entries are removed only if they still refer to this identity, so an id or
// scene id now held by another object is left alone.
void NetReplication::IdentityDestroyed(NetIdentity& identity) {
    if (identity.NetworkState().isServer && session.IsServerActive()) {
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

void NetReplication::SpawnSceneObjects() {
    for (NetIdentity* identity : World::Get().FindAllOfType<NetIdentity>(false))
        if (identity->IsSceneObject() && !identity->IsSpawned()) Spawn(&identity->Object());
}

// Refuses a controller id that is in use by a living object, but lets it be taken again once that
// object is gone. With player 0 alive and player 1 destroyed, adding 0 fails and adding 1
// succeeds.
bool NetReplication::AddPlayerForConnection(NetConnection& connection, SceneObject* player,
                                            int16_t playerControllerId) {
    if (!session.IsServerActive()) {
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
    // Set before spawning, because SendSpawn and StartOnHostClient read it to decide whether the
    // owner's copy is a local player.
    identity->NetworkState().playerControllerId = playerControllerId;
    if (!identity->IsSpawned()) {
        if (!Spawn(player, &connection)) return false;
    } else {
        // Already networked: hand it over and tell everyone who sees it (clients update their copy).
        identity->NetworkState().ownerConnection = connection.Id();
        identity->NetworkState().hasAuthority = false;
        objectWriter.Reset();
        WriteInitialBlocks(*identity, objectWriter);
        for (NetConnection* c : transport.Connections()) {
            if (!c->isReady) continue;
            if (transport.IsLocalConnection(*c))
                StartOnHostClient(*identity);
            else if (IsVisibleTo(*identity, *c) || IsRelevant(*identity, *c))
                SendSpawn(*c, *identity, objectWriter.Bytes());
        }
    }
    state->players.push_back({playerControllerId, Ref<SceneObject>(player)});
    return true;
}

// Unlike the initial blocks, each block here starts with the behaviour's index, as unchanged ones
// are left out. If behaviours 1 and 3 of four changed, objectWriter holds 1, length, bytes, 3,
// length, bytes, and the result is 2.
uint8_t NetReplication::WriteChangedBlocks(NetIdentity& identity, bool anyViewer) {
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

// Without a relevance hook each object is written once and the same packet goes to every target.
// It runs through the objects even with no targets, so that dirty bits do not pile up.
void NetReplication::ReplicationPass() {
    if (session.relevance) return RelevantReplicationPass();
    // Every ready client gets the same bytes; the host's own client shares the objects.
    std::vector<NetConnection*> targets;
    for (NetConnection* c : transport.Connections())
        if (c->isReady && !transport.IsLocalConnection(*c)) targets.push_back(c);
    auto flush = [&] {
        // A fresh packet holds just the two-byte message id, so a size of 2 means no object was
        // added and nothing is sent.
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
        // Tested after a whole object is added, so objects are not split and a packet may pass the
        // limit by its last one: at 16,000 bytes an object of 900 brings it to 16,900, over
        // 16,384, and it is sent.
        if (stateWriter.Size() >= MaxStateUpdateBytes) flush();
    }
    flush();
}

}  // namespace arena
