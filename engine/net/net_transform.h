#pragma once
// NetTransform: keeps an object's position and rotation (and velocity) in step on every process,
// over the unreliable channel. One process moves the object and sends, the others follow it
// smoothly:
//   Authority::Server - the server moves it (bots, traps) and sends to every ready client.
//   Authority::Owner  - the owning client moves it (player characters) and sends to the server,
//                       which takes it only from that owner and passes it on to the other clients.
// An object no client owns, and a host's own player, are sent by the server either way.

#include "engine/base/quaternion.h"
#include "engine/base/vector.h"
#include "engine/net/net_behaviour.h"

#include <functional>

namespace arena {

struct TransformMessage;

class NetTransform final : public NetBehaviour {
    ARENA_OBJECT(NetTransform, NetBehaviour)
public:
    enum class Authority : uint8_t { Server = 0, Owner = 1 };

    Authority authority = Authority::Server;  ///< who moves the object
    float sendInterval = 0.1f;                ///< seconds (unscaled) between updates while it moves
    float interpolationRate = 15;  ///< per second: how fast followers close the gap (higher = stiffer)
    float snapDistance = 5;        ///< metres; a follower farther from the target jumps to it
    bool syncVelocity = true;      ///< send the velocity, so followers can run ahead between updates
    /// The mover's velocity, e.g. its rigid body's; unset = measured from the movement between sends.
    std::function<Vector3()> velocitySource;

    static void Describe(Fields<NetTransform>& f) {
        f("authority", &NetTransform::authority)("sendInterval", &NetTransform::sendInterval);
        f("interpolationRate", &NetTransform::interpolationRate)("snapDistance", &NetTransform::snapDistance);
        f("syncVelocity", &NetTransform::syncVelocity);
    }

    /// This process moves the object and sends its transform.
    bool IsMover() const;
    /// The velocity last sent (mover) or received (followers).
    Vector3 Velocity() const { return velocity; }
    /// Followers: where the object is heading (the last pose received).
    Vector3 TargetPosition() const { return targetPosition; }

protected:
    void OnStartServer() override { FollowCurrentPose(); }
    void OnStartClient() override { FollowCurrentPose(); }
    /// Followers move towards the target.
    void OnFrame() override;
    /// The mover sends once its interval has passed and something changed (at least once a second).
    void OnLateFrame() override;

private:
    friend class NetManager;
    static void HandleServerMessage(NetManager& manager, NetConnection& from, NetReader& reader);
    static void HandleClientMessage(NetManager& manager, NetReader& reader);
    static NetTransform* Find(NetManager& manager, const TransformMessage& message, NetReader& reader);
    void Receive(const TransformMessage& message);
    void FollowCurrentPose();

    Vector3 targetPosition;
    Quaternion targetRotation;
    Vector3 velocity;
    double receivedAt = 0;
    bool hasTarget = false;
    Vector3 sentPosition;
    Quaternion sentRotation;
    Vector3 sentVelocity;
    double sentAt = -1e9;
};

}  // namespace arena
