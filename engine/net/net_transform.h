#pragma once
// NetTransform: keeps an object's position and rotation (and velocity) in step on every process,
// over the unreliable channel. One process moves the object and sends, the others follow it:
//   Authority::Server - the server moves it (bots, traps) and sends to every client that has it.
//   Authority::Owner  - the owning client moves it (player characters) and sends to the server,
//                       which takes it only from that owner, checks it against poseBound, and
//                       passes it on to the other clients; a refused pose puts the owner back.
// An object no client owns, and a host's own player, are sent by the server either way.
//
// Updates carry the server's time. A pure client shows the object interpolationDelay behind its
// estimate of that time, between the two updates around it, running on along the velocity for at
// most maxExtrapolation past the newest. The server (and so a host's view) follows the newest
// pose at once, smoothed, since its game logic must see where the owner is.

#include "engine/base/quaternion.h"
#include "engine/base/vector.h"
#include "engine/net/net_behaviour.h"
#include "engine/net/net_pose_buffer.h"

#include <functional>

namespace arena {

struct TransformMessage;

/// Server: how far an owner may move its object between poses. The default checks nothing (any
/// finite pose is taken).
struct NetPoseBound {
    /// Metres per second the object may move now (e.g. the character's move speed); null = no
    /// speed check.
    std::function<float()> speed;
    float slack = 1.5f;         ///< factor on the speed for timing jitter
    float burstSeconds = 0.5f;  ///< seconds of movement that poses arriving bunched may catch up
    float teleportDistance = 0;  ///< metres; a longer jump between two poses is refused; 0 = no limit
    /// Metres per second the object may rise or fall; set, vertical movement has a budget of its own
    /// and `speed` bounds only the horizontal part (falls outrun walking); null = one 3D budget.
    std::function<float()> verticalSpeed;
    /// The game's own judgement of a move the budgets let through, from the server's pose (the last
    /// one taken, or where the server put the object) to the owner's: why it is refused (a short
    /// phrase for the log, kept by the caller), or null when it is taken. Asked once per pose; it
    /// may keep state of its own, but not change the object. Null = every such move is taken.
    std::function<const char*(Vector3 from, Vector3 to)> refusal;

    bool Checks() const {
        return static_cast<bool>(speed) || teleportDistance > 0 || static_cast<bool>(refusal);
    }
};

class NetTransform final : public NetBehaviour {
    ARENA_OBJECT(NetTransform, NetBehaviour)
public:
    enum class Authority : uint8_t { Server = 0, Owner = 1 };

    Authority authority = Authority::Server;  ///< who moves the object
    float sendInterval = 0.1f;                ///< seconds (unscaled) between updates while it moves
    float interpolationRate = 15;  ///< per second: how fast the server's copy closes the gap (higher = stiffer)
    float snapDistance = 5;        ///< metres; the server's copy jumps to a target farther than this
    float interpolationDelay = 0.1f;  ///< seconds a client shows the object behind the server's time
    float maxExtrapolation = 0.2f;    ///< seconds a client runs on past the newest update
    bool syncVelocity = true;      ///< send the velocity, so followers can run ahead between updates
    /// The mover's velocity, e.g. its rigid body's; unset = measured from the movement between sends.
    std::function<Vector3()> velocitySource;
    /// Server, Authority::Owner: the bound an owner's pose must keep (set by the game).
    NetPoseBound poseBound;

    static void Describe(Fields<NetTransform>& f);

    /// This process moves the object and sends its transform.
    bool IsMover() const;
    /// The velocity last sent (mover) or received (followers).
    Vector3 Velocity() const { return velocity; }
    /// Followers: where the object is heading (the last pose received).
    Vector3 TargetPosition() const { return targetPosition; }
    /// Server: moves the object at once (a respawn, a teleport) and tells its owner, whose bound
    /// would otherwise refuse the jump, and every other client, which shows it there at once
    /// instead of sliding there.
    void ServerTeleport(Vector3 position, Quaternion rotation);

    /// The layer's Transform message handlers: a client's pose (server) and the server's (client).
    static void HandleServerMessage(NetManager& manager, NetConnection& from, NetReader& reader);
    static void HandleClientMessage(NetManager& manager, NetReader& reader);

protected:
    void OnStartServer() override { FollowCurrentPose(); }
    void OnStartClient() override { FollowCurrentPose(); }
    /// Followers move towards the target.
    void OnFrame() override;
    /// The mover sends once its interval has passed and something changed (at least once a second).
    void OnLateFrame() override;

private:
    static NetTransform* Find(NetManager& manager, const TransformMessage& message, NetReader& reader);
    void Receive(const TransformMessage& message);
    void ReceiveOnClient(NetManager& manager, const TransformMessage& message);
    void FollowCurrentPose();
    /// Server: why the owner's pose breaks poseBound, or null when it keeps it (and spends the
    /// movement budget).
    const char* Refusal(const TransformMessage& message);
    void RefusePose(NetManager& manager, NetConnection& from, const TransformMessage& message,
                    const char* why);
    /// Server: the server's pose, stamped now, in the writer of pose messages, with `flags`.
    NetWriter& WriteServerPose(NetManager& manager, uint8_t flags) const;
    /// Server: sends `to` the server's pose with the Correction flag.
    void SendCorrection(NetManager& manager, NetConnection& to);
    /// Server: sends the server's pose with the Snap flag to every client that has the object but
    /// `except`.
    void SendSnap(NetManager& manager, NetConnectionId except);
    void FollowBuffer(NetManager& manager);

    Vector3 targetPosition;
    Quaternion targetRotation;
    Vector3 velocity;
    double receivedAt = 0;
    bool hasTarget = false;
    Vector3 sentPosition;
    Vector3 wirePosition;  ///< the last pose sent, as followers got it
    Quaternion wireRotation;
    Vector3 wireVelocity;
    double sentAt = -1e9;
    NetPoseBuffer poses;  ///< pure client
    float moveBudget = -1;  ///< server: metres the owner may still move (poseBound); < 0 = full
    float verticalBudget = -1;  ///< server: metres it may still rise or fall (poseBound.verticalSpeed)
    double budgetAt = 0;
    double correctedAt = -1e9;  ///< server: when the owner was last put back
};

}  // namespace arena
