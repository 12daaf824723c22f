#pragma once
// What a NetTransform needs of the session beyond its public face: the poses queued for the
// clients, the object's behaviours by index, the server's clock and the refusal count.

#include "engine/net/transport.h"
#include "engine/wire/net_writer.h"

#include <cstdint>

namespace arena {

class NetBehaviour;
class NetIdentity;
class NetServerClock;
struct TransformMessage;

class NetPoseChannel {
public:
    /// Server: adds the pose to this frame's Transform message of every ready client that has the
    /// object (but `except`).
    virtual void QueuePose(const NetIdentity& identity, const TransformMessage& pose,
                           NetConnectionId except = 0) = 0;
    /// The object's behaviour at the index of a message; null when out of range.
    virtual NetBehaviour* BehaviourAt(NetIdentity& identity, uint8_t index) const = 0;
    /// The writer a single pose message (a correction, a snap, a client's own pose) is written into.
    virtual NetWriter& PoseMessageWriter() = 0;
    /// Pure client: the server's time, from transform updates.
    virtual NetServerClock& ServerClock() = 0;
    /// Server: an owner's pose was refused by its bound.
    virtual void CountRefusedPose() = 0;

protected:
    ~NetPoseChannel() = default;
};

}  // namespace arena
