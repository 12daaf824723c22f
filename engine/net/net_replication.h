#pragma once
// NetReplication: the replication half of a NetManager. It keeps the spawned objects (the
// server's, or a client's copies) and the templates they are made from, spawns and destroys them on
// clients, writes and reads their state blocks, routes calls and list changes, decides who has
// which object (relevance, view slots, observers) and queues poses. It sends through the session's
// NetTransportHub and asks the session (NetManager's public face) only whether it serves, the
// relevance hook, and where to log what a connection caused.
//
// Every call runs on the main thread, from the manager's slots or the calls that caused it; start
// hooks it runs may spawn, unspawn and send.

#include "engine/net/net_call_registry.h"
#include "engine/net/net_call_router.h"
#include "engine/net/net_list_change_sink.h"
#include "engine/net/net_pose_channel.h"
#include "engine/net/net_server_clock.h"
#include "engine/net/net_spawn_registry.h"
#include "engine/net/transport.h"
#include "engine/scene/ref.h"
#include "engine/wire/net_id.h"
#include "engine/wire/net_writer.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace arena {

class NetBehaviour;
class NetIdentity;
class NetManager;
class NetTransportHub;
class SceneObject;
struct TransformMessage;

class NetReplication final : private NetCallRouter,
                             private NetListChangeSink,
                             private NetSpawnRegistry,
                             private NetPoseChannel {
public:
    NetReplication(NetManager& session, NetTransportHub& transport);
    NetReplication(const NetReplication&) = delete;
    NetReplication& operator=(const NetReplication&) = delete;

    NetCallRouter& CallRouter() { return *this; }
    NetListChangeSink& ListChangeSink() { return *this; }
    NetSpawnRegistry& SpawnRegistry() { return *this; }
    NetPoseChannel& PoseChannel() { return *this; }

    // Templates and the object table (NetManager's calls of the same names).
    bool RegisterTemplate(const std::string& name, SceneObject* templ);
    SceneObject* FindTemplate(uint32_t templateId) const;
    NetIdentity* FindObject(arena::NetId netId) const;
    size_t SpawnedCount() const { return spawned.size(); }
    /// The spawned objects as handles, for loops that run hooks (which may spawn or unspawn).
    std::vector<Ref<NetIdentity>> SpawnedSnapshot() const;
    /// Client: this client's player objects that still exist.
    std::vector<NetIdentity*> LocalPlayers() const;
    uint64_t RefusedPoses() const { return refusedPosesTotal; }

    // Server.
    bool Spawn(SceneObject* object, NetConnection* owner = nullptr);
    void Unspawn(SceneObject* object);
    /// Spawns the scene's networked objects not spawned yet.
    void SpawnSceneObjects();
    bool AddPlayerForConnection(NetConnection& connection, SceneObject* player, int16_t playerControllerId);
    bool IsVisibleTo(const NetIdentity& identity, const NetConnection& connection) const;
    /// The connection's client should have the object (asks the session's relevance hook).
    bool IsRelevant(const NetIdentity& identity, const NetConnection& connection) const;
    /// The connection has just said ready: it gets every object it should have (the host's own
    /// client starts its side of each).
    void SendObjectsTo(NetConnection& connection);
    /// The connection is gone: what it owned falls back to the server.
    void OwnerLeft(const NetConnection& connection);
    /// At the send interval: every object's changed blocks to the clients that have it.
    void ReplicationPass();
    /// Sends the frame's queued poses, one message a client.
    void SendQueuedPoses();
    /// The server stops: its objects go (scene objects stay, no longer networked).
    void StopServing();
    /// Server handler of a client's command.
    void HandleCommand(NetConnection& connection, NetReader& reader);

    // Client (a pure client's copies; a host's own client shares the server's objects).
    void HandleSpawn(NetReader& reader);
    void HandleDestroy(NetReader& reader);
    void HandleStateUpdate(NetReader& reader);
    void HandleCall(NetReader& reader, NetCallKind kind);
    void HandleListChange(NetReader& reader);
    /// Makes the scene's networked objects wait, inactive, for the server to spawn them.
    void HoldClientSceneObjects();
    /// The client stops: its side of every object stops (OnStopClient).
    void StopClientSide();
    /// A pure client's copies go once its transport has stopped; scene objects come back as they were.
    void DropClientCopies();
    /// The manager is going: every object is no longer networked, without hooks.
    void Clear();

private:
    // NetCallRouter, NetListChangeSink, NetSpawnRegistry, NetPoseChannel.
    NetWriter& CallWriter() final { return callWriter; }
    int SendCallToViewers(const NetIdentity& identity, std::span<const uint8_t> packet,
                          NetChannel channel) final;
    NetWriter& ListChangeWriter() final;
    void SendListChange(const NetIdentity& identity, std::span<const uint8_t> packet) final;
    void IdentityDestroyed(NetIdentity& identity) final;
    void QueuePose(const NetIdentity& identity, const TransformMessage& pose,
                   NetConnectionId except = 0) final;
    NetBehaviour* BehaviourAt(NetIdentity& identity, uint8_t index) const final;
    NetWriter& PoseMessageWriter() final;
    NetServerClock& ServerClock() final { return serverClock; }
    void CountRefusedPose() final { ++refusedPosesTotal; }

    void WriteInitialBlocks(NetIdentity& identity, NetWriter& out);
    void SendSpawn(NetConnection& connection, NetIdentity& identity, std::span<const uint8_t> blocks);
    void SendDestroy(NetIdentity& identity);
    void SendDestroyTo(NetConnection& connection, const NetIdentity& identity);
    void StartOnHostClient(NetIdentity& identity);
    void StopOnClient(NetIdentity& identity);
    /// Fills objectWriter with the object's changed blocks (clearing its dirty bits); their count.
    uint8_t WriteChangedBlocks(NetIdentity& identity, bool anyViewer);
    /// Like NetTransportHub::SendToReady, but only to the clients that have the object.
    int SendToViewers(const NetIdentity& identity, std::span<const uint8_t> packet, NetChannel channel,
                      bool includeLocal, NetConnectionId except = 0);
    /// A view slot for an object being spawned, and back once it is gone from every client.
    uint32_t TakeViewSlot();
    void ReturnViewSlot(NetIdentity& identity);
    /// The replication pass when a relevance hook is set: spawns and destroys what changed
    /// relevance, then sends each client the state of the objects it has.
    void RelevantReplicationPass();

    // A state update packet is closed once it passes this, so one packet never grows without bound.
    static constexpr size_t MaxStateUpdateBytes = 16 * 1024;

    NetManager& session;
    NetTransportHub& transport;

    /// Spawned objects (server) or the client's copies, by id; a host's are shared by both sides.
    std::map<arena::NetId, Ref<NetIdentity>> spawned;
    /// Pure client: scene objects held back until the server spawns them, by scene id.
    std::map<uint32_t, Ref<NetIdentity>> heldSceneObjects;
    struct TemplateEntry {
        std::string name;
        Ref<SceneObject> root;
    };
    std::map<uint32_t, TemplateEntry> templates;
    arena::NetId nextNetId = 1;
    uint64_t refusedPosesTotal = 0;       ///< over every connection, also the ones gone
    uint32_t nextViewSlot = 0;            ///< the next view slot never handed out
    std::vector<uint32_t> freeViewSlots;  ///< slots of objects gone, handed out again first
    NetServerClock serverClock;           ///< pure client: the server's time, from transform updates

    NetWriter callWriter;         ///< commands and calls (NetBehaviour)
    NetWriter stateWriter;        ///< state update packets
    NetWriter objectWriter;       ///< one object's blocks
    NetWriter blockWriter;        ///< one behaviour's block
    NetWriter viewWriter;         ///< every object's changed blocks of a relevance pass
    NetWriter poseWriter;         ///< one pose as QueuePose sends it
    NetWriter untimedPoseWriter;  ///< ... without its time, for a message that states it already
};

}  // namespace arena
