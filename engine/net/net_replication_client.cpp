// The client side of NetReplication: the server's spawns, destroys, state, calls and list changes
// applied to this client's copies. On a host the own client shares the server's objects, so
// spawns, destroys and state never reach it as messages; calls do.

#include "engine/net/net_replication.h"

#include "engine/base/log.h"
#include "engine/net/net_behaviour.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_manager.h"
#include "engine/net/synced_struct_list.h"
#include "engine/scene/world.h"

namespace arena {

// Goes through a snapshot because the stop hooks may spawn or unspawn. The table keeps its
// entries: a host still serves these objects, and a pure client removes its own in
// DropClientCopies.
void NetReplication::StopClientSide() {
    for (const Ref<NetIdentity>& ref : SpawnedSnapshot())
        if (NetIdentity* identity = ref.Get()) StopOnClient(*identity);
}

void NetReplication::DropClientCopies() {
    for (const Ref<NetIdentity>& ref : SpawnedSnapshot()) {
        NetIdentity* identity = ref.Get();
        if (identity == nullptr) continue;
        if (identity->IsSceneObject()) {
            identity->ClearNetworkState();
            identity->Object().SetActive(true);
        } else {
            World::Get().Destroy(&identity->Object());
            identity->ClearNetworkState();
        }
    }
    // These were held but not spawned when the session ended, so they are not in the table above
    // and need their waiting mark removed and their activity restored separately.
    for (auto& [sceneId, ref] : heldSceneObjects) {
        if (NetIdentity* identity = ref.Get()) {
            identity->NetworkState().awaitingSpawn = false;
            identity->Object().SetActive(true);
        }
    }
    spawned.clear();
    heldSceneObjects.clear();
}

// Objects already being destroyed are left out, although their entry may still be in the table.
// The result follows the table's order, by net id.
std::vector<NetIdentity*> NetReplication::LocalPlayers() const {
    std::vector<NetIdentity*> out;
    for (const auto& [id, ref] : spawned) {
        NetIdentity* identity = ref.Get();
        if (identity != nullptr && identity->NetworkState().isLocalPlayer &&
            !identity->Object().IsDestroying())
            out.push_back(identity);
    }
    return out;
}

// Keyed by scene id because that is what the spawn header carries for a scene object. Objects
// already spawned are skipped, so they stay active.
void NetReplication::HoldClientSceneObjects() {
    for (NetIdentity* identity : World::Get().FindAllOfType<NetIdentity>(true)) {
        if (!identity->IsSceneObject() || identity->IsSpawned()) continue;
        // Inactive until the server spawns it: the server may have removed it already.
        heldSceneObjects[identity->sceneId] = Ref<NetIdentity>(identity);
        identity->NetworkState().awaitingSpawn = true;
        identity->Object().SetActive(false);
    }
}

// Handles three cases: a held scene object is released, an unknown id is cloned from its template,
// and an id already in the table is updated in place, which is how a handover arrives. State is
// read before activation and hooks, so neither runs on a half-filled copy.
void NetReplication::HandleSpawn(NetReader& reader) {
    SpawnHeader header;
    if (!header.Read(reader) || session.IsServerActive()) return;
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
        // The blocks that follow are matched to behaviours by position, so the list has to be
        // collected before any of them is read.
        identity->CollectBehaviours();
        identity->NetworkState().netId = header.netId;
        identity->NetworkState().manager.Reset(&session);
        spawned[header.netId] = Ref<NetIdentity>(identity);
    }
    SceneObject& object = identity->Object();
    // A copy that already exists keeps its present pose; the header's pose places new ones,
    // including held scene objects that may have moved on the server.
    if (isNew) object.GetTransform().SetPositionAndRotation(header.position, header.rotation);
    // Remembered before the flags are overwritten, so the local player hooks below run on the
    // change to local player and not again when a spawn for the same player is repeated.
    const bool wasLocalPlayer = identity->NetworkState().isLocalPlayer;
    identity->NetworkState().isClient = true;
    identity->NetworkState().hasAuthority = (header.flags & SpawnFlags::Owned) != 0;
    identity->NetworkState().isLocalPlayer = (header.flags & SpawnFlags::LocalPlayer) != 0;
    identity->NetworkState().playerControllerId = header.playerControllerId;
    // If the server wrote 3 blocks and this copy has 2 behaviours, the positions cannot be
    // matched. Failing the reader here also keeps the loop below from starting.
    if (header.blockCount != identity->Behaviours().size()) {
        reader.Fail("spawn does not match the object's behaviours");
    }
    for (size_t i = 0; i < identity->Behaviours().size() && reader.Ok(); ++i) {
        const uint32_t length = reader.ReadPackedUInt32();
        // Each behaviour reads from a reader limited to its own block. If it uses 8 of 10 bytes,
        // the next block still begins after all 10; reading past the end fails the block, and that
        // error is passed to the message.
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
        // An object that was already here has had its client start, so a handover runs at most the
        // local player hooks.
        if (isNew) behaviour->RunStartClient();
        if (identity->NetworkState().isLocalPlayer && !wasLocalPlayer) behaviour->RunStartLocalPlayer();
    }
}

// The stop hooks run first, while the identity still has its network state; only then does the
// copy leave the table and the world.
void NetReplication::HandleDestroy(NetReader& reader) {
    const arena::NetId netId = reader.ReadNetId();
    if (!reader.Ok() || session.IsServerActive()) return;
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

// Reads objects until the packet is used up, in the layout ReplicationPass writes: net id, block
// count, then index, length and bytes for each block.
void NetReplication::HandleStateUpdate(NetReader& reader) {
    if (session.IsServerActive()) return;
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
            // Blocks of an unknown object are still read over by their length, so the objects
            // after it in the packet are applied. This happens, for example, after HandleSpawn
            // ignored a spawn with an unknown template id.
            if (!reader.Ok() || identity == nullptr) continue;
            NetBehaviour* behaviour = BehaviourAt(*identity, index);
            if (behaviour == nullptr) return reader.Fail("behaviour index out of range");
            behaviour->ReadState(block, false);
            if (!block.Ok()) return reader.Fail(block.Error());
        }
    }
}

// Does not return on an active server as the other handlers do, because a host's own client
// receives calls as messages. The isClient test takes that place: the object must have started on
// this client.
void NetReplication::HandleCall(NetReader& reader, NetCallKind kind) {
    CallHeader header;
    if (!header.Read(reader)) return;
    const NetCallInfo* call = NetCallRegistry::Find(header.callId);
    // The registered kind must equal the kind of message that brought the call, so a command's id
    // is refused when it arrives as another kind.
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

void NetReplication::HandleListChange(NetReader& reader) {
    ListChangeHeader header;
    // On a host the lists are the server's own and already contain the change; applying it again
    // would, for an insertion, add the element twice.
    if (!header.Read(reader) || session.IsServerActive()) return;
    NetIdentity* identity = FindObject(header.netId);
    if (identity == nullptr) {
        Log::Info("[NetManager] list change of unknown object {}; ignored", header.netId);
        return;
    }
    NetBehaviour* behaviour = BehaviourAt(*identity, header.behaviourIndex);
    if (behaviour == nullptr || header.listIndex >= behaviour->SyncedLists().size())
        return reader.Fail("list index out of range");
    // ApplyChange reads the element data itself. If it refuses a change while the reader is still
    // good, the change did not fit and the message is failed here; an error from reading is kept
    // as it is.
    if (!behaviour->SyncedLists()[header.listIndex]->ApplyChange(static_cast<SyncedListOp>(header.op),
                                                                 reader) &&
        reader.Ok())
        reader.Fail("list change does not fit the list");
}

// The flag is cleared before the hooks, so a second call, even from inside a hook, returns at once
// and each client start is stopped once. On a host this leaves the server side running, and
// StartOnHostClient could start the client side anew.
void NetReplication::StopOnClient(NetIdentity& identity) {
    if (!identity.NetworkState().isClient) return;
    identity.NetworkState().isClient = false;
    identity.NetworkState().isLocalPlayer = false;
    for (const auto& b : identity.Behaviours())
        if (NetBehaviour* behaviour = b.Get()) behaviour->RunStopClient();
}

}  // namespace arena
