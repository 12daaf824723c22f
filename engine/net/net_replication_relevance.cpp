// Relevance on the server side of NetReplication: which clients have which objects, the poses
// queued for them, and the replication pass that sends each client only the objects it has.

#include "engine/net/net_behaviour.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_manager.h"
#include "engine/net/net_replication.h"
#include "engine/net/net_transport_hub.h"

#include <algorithm>
#include <vector>

namespace arena {

bool NetReplication::IsVisibleTo(const NetIdentity& identity, const NetConnection& connection) const {
    if (transport.IsLocalConnection(connection))
        return connection.isReady && identity.NetworkState().isClient;
    const auto* state = connection.State<NetServerConnectionState>();
    return state != nullptr && state->visible.Has(identity.NetworkState().viewSlot);
}

bool NetReplication::IsRelevant(const NetIdentity& identity, const NetConnection& connection) const {
    // Its owner needs the object to command it; managers are everyone's.
    if (!session.relevance || identity.alwaysRelevant ||
        identity.NetworkState().ownerConnection == connection.Id())
        return true;
    if (const auto* state = connection.State<NetServerConnectionState>();
        state != nullptr && state->seesEverything)
        return true;
    return session.relevance(
        NetRelevanceQuery{session, identity, connection, IsVisibleTo(identity, connection)});
}

int NetReplication::SendToViewers(const NetIdentity& identity, std::span<const uint8_t> packet,
                                  NetChannel channel, bool includeLocal, NetConnectionId except) {
    int count = 0;
    for (const auto& [id, c] : transport.ConnectionMap()) {
        if (id == except || !c->isReady) continue;
        if (transport.IsLocalConnection(*c) ? !includeLocal : !IsVisibleTo(identity, *c)) continue;
        count += c->Send(channel, packet) ? 1 : 0;
    }
    return count;
}

int NetReplication::SendCallToViewers(const NetIdentity& identity, std::span<const uint8_t> packet,
                                      NetChannel channel) {
    return SendToViewers(identity, packet, channel, true);
}

void NetReplication::SendListChange(const NetIdentity& identity, std::span<const uint8_t> packet) {
    SendToViewers(identity, packet, NetChannel::Reliable, false);
}

void NetReplication::QueuePose(const NetIdentity& identity, const TransformMessage& pose,
                               NetConnectionId except) {
    // Kept under one datagram, so a lost packet loses one frame of poses, not a fragment train.
    constexpr size_t MaxPosesBytes = 1100;
    // Every client gets the same entry, but for the time that an earlier pose of its message may
    // state already: each form is encoded once, not once a client.
    poseWriter.Reset();
    pose.Write(poseWriter);
    untimedPoseWriter.Reset();
    for (const auto& [id, c] : transport.ConnectionMap()) {
        if (id == except || !c->isReady || transport.IsLocalConnection(*c) || !IsVisibleTo(identity, *c))
            continue;
        auto* state = c->State<NetServerConnectionState>();
        if (state == nullptr) continue;
        NetWriter& w = state->poses;
        if (w.Size() > MaxPosesBytes) {
            c->Send(NetChannel::Unreliable, w);
            w.Reset();
        }
        const NetWriter* entry = &poseWriter;
        if (w.Size() == 0) {
            w.WriteUInt16(LayerMessageId::Transform);
        } else if ((pose.flags & TransformMessage::HasTime) && pose.timeMs == state->posesTimeMs) {
            if (untimedPoseWriter.Size() == 0) {
                TransformMessage untimed = pose;
                untimed.flags &= ~TransformMessage::HasTime;  // the one before states it
                untimed.Write(untimedPoseWriter);
            }
            entry = &untimedPoseWriter;
        }
        if (pose.flags & TransformMessage::HasTime) state->posesTimeMs = pose.timeMs;
        w.WriteBytes(entry->Bytes());
    }
}

void NetReplication::SendQueuedPoses() {
    for (NetConnection* c : transport.Connections()) {
        auto* state = c->State<NetServerConnectionState>();
        if (state == nullptr || state->poses.Size() == 0) continue;
        if (c->isReady) c->Send(NetChannel::Unreliable, state->poses);
        state->poses.Reset();
    }
}

void NetReplication::SendDestroyTo(NetConnection& connection, const NetIdentity& identity) {
    auto* state = connection.State<NetServerConnectionState>();
    if (state == nullptr || !state->visible.Remove(identity.NetworkState().viewSlot) || !connection.isReady)
        return;
    WriteMessage(transport.MessageWriter(), LayerMessageId::Destroy,
                 [&](NetWriter& w) { w.WriteNetId(identity.NetworkState().netId); });
    connection.Send(NetChannel::Reliable, transport.MessageWriter());
}

uint32_t NetReplication::TakeViewSlot() {
    if (freeViewSlots.empty()) return nextViewSlot++;
    const uint32_t slot = freeViewSlots.back();
    freeViewSlots.pop_back();
    return slot;
}

void NetReplication::ReturnViewSlot(NetIdentity& identity) {
    if (identity.NetworkState().viewSlot == NetViewSet::NoSlot) return;
    // Whoever was not told of the destroy (the connection went first) forgets the object too, so
    // the next object given the slot starts unseen everywhere.
    for (NetConnection* c : transport.Connections())
        if (auto* state = c->State<NetServerConnectionState>())
            state->visible.Remove(identity.NetworkState().viewSlot);
    freeViewSlots.push_back(identity.NetworkState().viewSlot);
    identity.NetworkState().viewSlot = NetViewSet::NoSlot;
}

void NetReplication::RelevantReplicationPass() {
    std::vector<NetConnection*> targets;
    for (NetConnection* c : transport.Connections())
        if (c->isReady && !transport.IsLocalConnection(*c)) targets.push_back(c);

    // Each object's changed blocks once, in one buffer; each client then gets those it has.
    struct Delta {
        NetIdentity* identity;
        size_t begin;
        size_t end;
    };
    std::vector<Delta> deltas;
    NetWriter& all = viewWriter;
    all.Reset();
    for (auto& [netId, ref] : spawned) {
        NetIdentity* identity = ref.Get();
        if (identity == nullptr || !identity->NetworkState().isServer) continue;
        const uint8_t blocks = WriteChangedBlocks(*identity, !targets.empty());
        if (blocks == 0) continue;
        const size_t begin = all.Size();
        all.WriteNetId(netId);
        all.WriteUInt8(blocks);
        all.WriteBytes(objectWriter.Bytes());
        deltas.push_back({identity, begin, all.Size()});
    }

    for (NetConnection* c : targets) {
        auto* state = c->State<NetServerConnectionState>();
        if (state == nullptr) continue;
        // Spawns and destroys first, so the state below only names objects the client has.
        // Objects spawned here carry their whole state and skip this pass's delta.
        std::vector<arena::NetId> fresh;  // few: only what came into view this pass
        for (auto& [netId, ref] : spawned) {
            NetIdentity* identity = ref.Get();
            if (identity == nullptr || !identity->NetworkState().isServer || !c->IsConnected()) continue;
            const bool has = state->visible.Has(identity->NetworkState().viewSlot);
            const bool wants = identity->alwaysRelevant ||
                               identity->NetworkState().ownerConnection == c->Id() || state->seesEverything ||
                               session.relevance(NetRelevanceQuery{session, *identity, *c, has});
            if (wants && !has) {
                stateWriter.Reset();
                WriteInitialBlocks(*identity, stateWriter);
                SendSpawn(*c, *identity, stateWriter.Bytes());
                fresh.push_back(netId);
            } else if (!wants && has) {
                SendDestroyTo(*c, *identity);
            }
        }
        stateWriter.Reset();
        stateWriter.WriteUInt16(LayerMessageId::StateUpdate);
        const std::span<const uint8_t> bytes = all.Bytes();
        for (const Delta& d : deltas) {
            const arena::NetId netId = d.identity->NetworkState().netId;
            if (!state->visible.Has(d.identity->NetworkState().viewSlot) ||
                std::find(fresh.begin(), fresh.end(), netId) != fresh.end())
                continue;
            stateWriter.WriteBytes(bytes.subspan(d.begin, d.end - d.begin));
            if (stateWriter.Size() >= MaxStateUpdateBytes) {
                c->Send(NetChannel::Reliable, stateWriter);
                stateWriter.Reset();
                stateWriter.WriteUInt16(LayerMessageId::StateUpdate);
            }
        }
        if (stateWriter.Size() > 2) c->Send(NetChannel::Reliable, stateWriter);
    }
    stateWriter.Reset();
}

}  // namespace arena
