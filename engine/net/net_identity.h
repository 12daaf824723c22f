#pragma once
// NetIdentity: makes an object replicated. The server gives it a NetId when it is spawned; clients
// create their copy from the template id, or find the scene's own copy by scene id. The flags say
// how this process sees the object and are set by NetReplication only.

#include "engine/net/transport.h"
#include "engine/scene/scene_component.h"
#include "engine/wire/net_id.h"

#include <cstdint>
#include <vector>

namespace arena {

class NetBehaviour;
class NetManager;

/// How this process sees a networked object. Written by NetReplication only (spawn, ownership,
/// the client's copy, view slots); everyone else reads NetIdentity's getters.
struct NetIdentityState {
    arena::NetId netId = EmptyNetId;
    bool isServer = false;
    bool isClient = false;
    bool isLocalPlayer = false;
    bool hasAuthority = false;
    /// Spawned on the server, with its spawn not yet sent: synced list changes are left out.
    bool spawning = false;
    /// A scene object a pure client holds back until the server spawns it.
    bool awaitingSpawn = false;
    int16_t playerControllerId = -1;
    NetConnectionId ownerConnection = 0;
    uint32_t viewSlot = UINT32_MAX;  ///< server: its bit in the clients' NetViewSets; none before the spawn
    Ref<NetManager> manager;
};

class NetIdentity final : public SceneComponent {
    ARENA_OBJECT(NetIdentity, SceneComponent)
public:
    /// Authored for objects placed in a networked scene: the id that matches this object on the
    /// server and every client. 0 = derived when the scene loads (see NetManager::AssignSceneIds).
    uint32_t sceneId = 0;
    /// Set on a template by NetManager::RegisterTemplate and copied to its clones; 0 for objects
    /// that come from no registered template.
    uint32_t templateId = 0;
    /// Every client has the object whatever the manager's relevance hook says (managers, the zone).
    bool alwaysRelevant = false;

    static void Describe(Fields<NetIdentity>& f);

    /// EmptyNetId until spawned.
    arena::NetId GetNetId() const { return state.netId; }
    bool IsSpawned() const { return state.netId != EmptyNetId; }
    /// Server: inside Spawn, before the object's spawn went out (its start hooks run now).
    bool IsSpawning() const { return state.spawning; }
    /// Spawned by this process's server.
    bool IsServer() const { return state.isServer; }
    /// Seen by this process's client (its copy, or a host's shared object once its client is ready).
    bool IsClient() const { return state.isClient; }
    /// This process's client's player object.
    bool IsLocalPlayer() const { return state.isLocalPlayer; }
    /// This process decides about the object: the owning client, or the server for unowned objects.
    bool HasAuthority() const { return state.hasAuthority; }
    /// Placed in a scene (matched by scene id) rather than made from a template.
    bool IsSceneObject() const { return templateId == 0 && sceneId != 0; }
    /// On the server: the owning connection's id; 0 for objects no client owns.
    NetConnectionId OwnerConnectionId() const { return state.ownerConnection; }
    /// On the server: the owning client's connection while it is open; else null.
    NetConnection* ConnectionToClient() const;
    /// The player-controller id of a player object; -1 for others.
    int16_t PlayerControllerId() const { return state.playerControllerId; }
    /// The manager that spawned the object or holds this client's copy; null before that.
    NetManager* Manager() const { return state.manager.Get(); }

    /// The object's NetBehaviours, in component order; each one's index is its position here.
    const std::vector<Ref<NetBehaviour>>& Behaviours() const { return behaviours; }

    /// The replication side's record of the object (see NetIdentityState); read it through the
    /// getters above.
    NetIdentityState& NetworkState() { return state; }
    const NetIdentityState& NetworkState() const { return state; }
    /// Collects the behaviours and numbers them; every process numbers the same template alike.
    void CollectBehaviours();
    /// Back to "not networked" (after unspawning or when the manager stops).
    void ClearNetworkState() { state = NetIdentityState{}; }

protected:
    void OnDestroy() override;

private:
    NetIdentityState state;
    std::vector<Ref<NetBehaviour>> behaviours;
};

}  // namespace arena
