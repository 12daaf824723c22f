/*
 * Keeps an object's position and rotation in step across the network. One side moves the object,
 * as IsMover decides, and sends its pose from OnLateFrame; the others take poses in through the
 * message handlers and show them in OnFrame. A server eases a remotely owned object toward the
 * last accepted pose, while a pure client samples a pose buffer slightly behind the estimated
 * server time. An owner's pose must first pass Refusal: if accepted it becomes the target and is
 * queued for the other clients, if refused the owner is sent the server's pose. That target, not
 * the displayed transform, is what Refusal measures from and what corrections and snaps state.
 */
#include "engine/net/net_transform.h"

#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_manager.h"
#include "engine/reflect/field_traits.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_object.h"

#include <algorithm>
#include <cmath>

namespace arena {
namespace {

// An idle object is still sent this often, so a lost last update does not leave it behind.
constexpr double KeepAliveSeconds = 1.0;
// Added to a full movement budget, so that a speed of zero still lets through a pose that differs
// by no more than a millimetre.
constexpr float MinMove = 0.001f;  // metres
// Refused poses of one connection are logged at most this often.
constexpr double RefusalLogSeconds = 1.0;
// After a correction the owner's poses sent before it arrived are still on their way; those are
// dropped without counting or another correction.
constexpr double CorrectionGraceSeconds = 0.3;

bool PureClient(const NetIdentity* id) {
    // A host is server and client at once and must not count here: it holds the accepted poses
    // itself and does not follow the buffer.
    return id != nullptr && !id->IsServer() && id->IsClient();
}

}  // namespace

void NetTransform::Describe(Fields<NetTransform>& f) {
    f("authority", &NetTransform::authority)("sendInterval", &NetTransform::sendInterval);
    f("interpolationRate", &NetTransform::interpolationRate)("snapDistance", &NetTransform::snapDistance);
    f("syncVelocity", &NetTransform::syncVelocity);
    f("interpolationDelay", &NetTransform::interpolationDelay);
    f("maxExtrapolation", &NetTransform::maxExtrapolation);
}

ARENA_REGISTER(NetTransform)

bool NetTransform::IsMover() const {
    const NetIdentity* id = Identity();
    if (id == nullptr || !id->IsSpawned()) return false;
    // On the server the question is whether the pose originates in this process: by server
    // authority, for want of an owner, or because the owner is the host's own local connection. An
    // object with a remote owner under Owner authority is followed instead.
    if (id->IsServer()) {
        NetManager* m = id->Manager();
        NetConnection* owner = id->ConnectionToClient();
        return authority == Authority::Server || owner == nullptr ||
               (m != nullptr && m->IsLocalConnection(*owner));
    }
    return authority == Authority::Owner && id->HasAuthority();
}

// Makes the present transform the starting point and forgets what was received. With hasTarget
// off, OnFrame leaves the object alone until the next pose arrives. A budget of -1 means "not
// started", which Refusal turns into a full one at its next speed check.
void NetTransform::FollowCurrentPose() {
    const Transform& t = GetTransform();
    targetPosition = t.Position();
    targetRotation = t.Rotation();
    velocity = {};
    hasTarget = false;
    poses.Clear();
    moveBudget = -1;
    verticalBudget = -1;
}

void NetTransform::OnFrame() {
    if (!hasTarget || IsMover()) return;
    const NetIdentity* id = Identity();
    NetManager* m = id != nullptr ? id->Manager() : nullptr;
    // From here on a pure client uses the buffer only; the easing below serves a server that
    // follows a remote owner.
    if (m != nullptr && PureClient(id)) return FollowBuffer(*m);
    Transform& t = GetTransform();
    // Run ahead along the velocity, but not past two intervals without news.
    const float ahead =
        static_cast<float>(std::min<double>(Time::UnscaledTime() - receivedAt, 2.0 * sendInterval));
    const Vector3 goal = targetPosition + velocity * std::max(ahead, 0.0f);
    if (Vector3::Distance(t.Position(), goal) > snapDistance) {
        t.SetPositionAndRotation(goal, targetRotation);
        return;
    }
    // The exponential makes the easing independent of frame rate. At rate 10, one frame of 0.1 s
    // covers 1 - e^-1, about 63% of the way, and two frames of 0.05 s toward the same goal leave
    // the same remainder.
    const float step = 1.0f - std::exp(-interpolationRate * Time::UnscaledDeltaTime());
    t.SetPositionAndRotation(Vector3::Lerp(t.Position(), goal, step),
                             Quaternion::Slerp(t.Rotation(), targetRotation, step));
}

void NetTransform::FollowBuffer(NetManager& manager) {
    if (poses.Empty()) return;
    // Showing the past gives later poses time to arrive, so there is usually one on either side of
    // the moment shown. With an estimate of 12.0 s and a delay of 0.1 s, the pose for 11.9 s is
    // shown.
    const double showAt =
        manager.PoseChannel().ServerClock().Estimate(Time::UnscaledTime()) - interpolationDelay;
    poses.DropBefore(showAt);
    const NetPose pose = poses.Sample(showAt, maxExtrapolation);
    GetTransform().SetPositionAndRotation(pose.position, pose.rotation);
}

void NetTransform::OnLateFrame() {
    if (!IsMover()) return;
    const double now = Time::UnscaledTime();
    // The small tolerance keeps a rounding error from putting off a send that is due by a whole
    // frame.
    if (now - sentAt < sendInterval - 1e-6) return;
    const Transform& t = GetTransform();
    const Vector3 position = t.Position();
    const Quaternion rotation = t.Rotation();
    Vector3 moving{};
    if (syncVelocity) {
        // Without a source the velocity is the average since the last send. The divisor is at
        // least 1 ms, so a zero interval cannot divide by zero.
        moving = velocitySource
                     ? velocitySource()
                     : (position - sentPosition) / static_cast<float>(std::max(now - sentAt, 1e-3));
        if (!std::isfinite(moving.x) || !std::isfinite(moving.y) || !std::isfinite(moving.z)) moving = {};
    }
    // Changed means changed on the wire: a pose that rounds to what was last sent is not sent again.
    TransformMessage pose;
    pose.flags = syncVelocity ? TransformMessage::HasVelocity : 0;
    pose.position = position;
    pose.rotation = rotation;
    pose.velocity = moving;
    pose = pose.AsReceived();
    const Quaternion& r = pose.rotation;
    // Velocity is compared too: when an object halts, its position may equal the last one sent
    // while its velocity drops to zero, and followers must hear that or they would keep running
    // ahead.
    const bool changed = pose.position != wirePosition || pose.velocity != wireVelocity || r.x != wireRotation.x ||
                         r.y != wireRotation.y || r.z != wireRotation.z || r.w != wireRotation.w;
    if (!changed && now - sentAt < KeepAliveSeconds) return;
    // Far from the last send (first send, teleport): do not report a huge measured speed.
    if (!velocitySource && now - sentAt > KeepAliveSeconds) moving = pose.velocity = {};
    sentPosition = position;
    sentAt = now;
    velocity = moving;
    // Remembered as rounded, and after the velocity was possibly zeroed, so the next comparison is
    // against what this message really states.
    wirePosition = pose.position;
    wireRotation = pose.rotation;
    wireVelocity = pose.velocity;

    NetIdentity* id = Identity();
    NetManager* m = id->Manager();
    TransformMessage message;
    message.netId = id->GetNetId();
    message.behaviourIndex = static_cast<uint8_t>(BehaviourIndex());
    message.flags = syncVelocity ? TransformMessage::HasVelocity : 0;
    message.position = position;
    message.rotation = rotation;
    message.velocity = moving;
    // Only the server states a time, since followers place poses on its clock. It queues the pose
    // so that several objects share a packet for each client; a client sends its own pose to the
    // server straight away.
    if (id->IsServer()) {
        message.flags |= TransformMessage::HasTime;
        message.timeMs = NetServerClock::Stamp(now);
    }
    if (id->IsServer()) {
        m->PoseChannel().QueuePose(*id, message);
    } else if (NetConnection* c = m->ClientConnection()) {
        NetWriter& out = m->PoseChannel().PoseMessageWriter();
        WriteMessage(out, LayerMessageId::Transform, [&](NetWriter& w) { message.Write(w); });
        c->Send(NetChannel::Unreliable, out);
    }
}

// Takes an owner's pose that Refusal has passed. The transform itself is not touched: OnFrame
// moves it toward this target.
void NetTransform::Receive(const TransformMessage& message) {
    targetPosition = message.position;
    targetRotation = message.rotation;
    velocity = message.velocity;
    receivedAt = Time::UnscaledTime();
    hasTarget = true;
}

void NetTransform::ReceiveOnClient(NetManager& manager, const TransformMessage& message) {
    if (message.flags & TransformMessage::HasTime)
        manager.PoseChannel().ServerClock().Observe(message.timeMs, Time::UnscaledTime());
    const double now = Time::UnscaledTime();
    // A timed pose is placed at its own server time, an untimed one at the server time estimated
    // for now, so both lie on the scale FollowBuffer samples. Across a wrap, stamp 4 after
    // 4294967290 is 10 ms later, not 49 days earlier.
    const double at = (message.flags & TransformMessage::HasTime)
                          ? manager.PoseChannel().ServerClock().Unwrap(message.timeMs)
                          : manager.PoseChannel().ServerClock().Estimate(now);
    const NetPose pose{at, message.position, message.rotation, message.velocity};
    if (message.flags & TransformMessage::Snap)
        poses.Snap(pose);
    else
        poses.Add(pose, sendInterval);
    velocity = message.velocity;
    targetPosition = message.position;
    targetRotation = message.rotation;
    receivedAt = now;
    // OnFrame does not reach the buffer until this is set.
    hasTarget = true;
}

// Returns null to accept the pose, or the reason to refuse it. Not a pure test: a speed check
// refills the budgets and moves budgetAt even when the pose is then refused, so call it once per
// pose.
const char* NetTransform::Refusal(const TransformMessage& message) {
    if (!poseBound.Checks()) return nullptr;
    const Vector3 delta = message.position - targetPosition;
    const float distance = delta.Magnitude();
    // Zero or less switches this limit off. Returning here leaves budgetAt alone, so the time
    // elapsed still counts at the next speed check.
    if (poseBound.teleportDistance > 0 && distance > poseBound.teleportDistance) return "too far";
    // With a vertical speed, height has a budget of its own and the other budget pays for x and z
    // alone; otherwise one budget pays for the full distance. The vertical limit takes effect only
    // when speed is set as well.
    const bool ownVertical = static_cast<bool>(poseBound.verticalSpeed);
    const float horizontal = ownVertical ? Vector3{delta.x, 0, delta.z}.Magnitude() : distance;
    const float vertical = ownVertical ? std::abs(delta.y) : 0;
    if (poseBound.speed) {
        const double now = Time::UnscaledTime();
        const double elapsed = std::max(now - budgetAt, 0.0);
        budgetAt = now;
        const float slack = std::max(poseBound.slack, 1.0f);
        // A budget of movement that refills with time: poses that arrive bunched after a late
        // packet may spend what built up, a stream of poses faster than the speed runs it dry.
        auto refill = [&](float& budget, float speed) {
            // With speed 5, slack 1.2 and a burst of 0.5 s, the budget gains 6 m a second and is
            // full at 3.001 m. Moves of 0.6 m every 0.1 s can go on forever. Moves of 0.8 m lose
            // 0.2 m each time: twelve pass, and the thirteenth finds only 0.601 m and is refused.
            const float perSecond = std::max(speed, 0.0f) * slack;
            const float full = perSecond * std::max(poseBound.burstSeconds, 0.0f) + MinMove;
            budget = budget < 0 ? full : std::min(full, budget + perSecond * static_cast<float>(elapsed));
        };
        refill(moveBudget, poseBound.speed());
        if (ownVertical) refill(verticalBudget, poseBound.verticalSpeed());
        if (horizontal > moveBudget || (ownVertical && vertical > verticalBudget)) return "too fast";
    }
    if (poseBound.refusal) {
        if (const char* why = poseBound.refusal(targetPosition, message.position)) return why;
    }
    // Spent only once every check has passed, so a refused pose costs the owner nothing.
    if (poseBound.speed) {
        moveBudget -= horizontal;
        if (ownVertical) verticalBudget -= vertical;
    }
    return nullptr;
}

// States the target, which on a server that follows an owner is ahead of the eased transform. The
// result refers to the pose channel's own writer, so send it before another message is written
// there.
NetWriter& NetTransform::WriteServerPose(NetManager& manager, uint8_t flags) const {
    TransformMessage message;
    message.netId = GetNetId();
    message.behaviourIndex = static_cast<uint8_t>(BehaviourIndex());
    message.flags = TransformMessage::HasTime | flags;
    message.timeMs = NetServerClock::Stamp(Time::UnscaledTime());
    message.position = targetPosition;
    message.rotation = targetRotation;
    NetWriter& out = manager.PoseChannel().PoseMessageWriter();
    WriteMessage(out, LayerMessageId::Transform, [&](NetWriter& w) { message.Write(w); });
    return out;
}

void NetTransform::SendCorrection(NetManager& manager, NetConnection& to) {
    // Starts the grace time in HandleServerMessage. The packet may be lost, but a pose refused
    // after that time brings another correction.
    correctedAt = Time::UnscaledTime();
    to.Send(NetChannel::Unreliable, WriteServerPose(manager, TransformMessage::Correction));
}

void NetTransform::RefusePose(NetManager& manager, NetConnection& from, const TransformMessage& message,
                              const char* why) {
    // Sent before the state is looked up, so the owner is put back even when there is nothing to
    // count on.
    SendCorrection(manager, from);
    auto* state = from.State<NetServerConnectionState>();
    if (state == nullptr) return;
    ++state->refusedPoses;
    ++state->refusedPosesUnlogged;
    manager.PoseChannel().CountRefusedPose();
    const double now = Time::UnscaledTime();
    // Refusals between two lines are not lost: with 20 a second, the first is logged at once and
    // the next line reports those gathered since.
    if (now - state->refusedPoseLoggedAt < RefusalLogSeconds) return;
    Log::Warning(
        "[NetTransform] refused {} pose(s) from connection {} (total {}); latest: object {} moved {:.2f} m "
        "from the server's pose ({}); the owner is put back",
        state->refusedPosesUnlogged, from.Id(), state->refusedPoses, message.netId,
        Vector3::Distance(targetPosition, message.position), why);
    state->refusedPosesUnlogged = 0;
    state->refusedPoseLoggedAt = now;
}

void NetTransform::ServerTeleport(Vector3 position, Quaternion rotation) {
    NetIdentity* id = Identity();
    NetManager* m = id != nullptr ? id->Manager() : nullptr;
    GetTransform().SetPositionAndRotation(position, rotation);
    // The target must move along with the transform and before the sends below: WriteServerPose
    // reads it, and OnFrame would otherwise pull a followed object back to the old place.
    targetPosition = position;
    targetRotation = rotation;
    velocity = {};
    moveBudget = -1;
    verticalBudget = -1;
    if (m == nullptr || !id->IsServer()) return;
    NetConnection* owner = id->ConnectionToClient();
    // A remote owner that moves the object ignores snaps, so it gets a correction instead and is
    // left out of the snap. If the server is the mover, the owner is a follower like the others
    // and gets the snap.
    if (!IsMover() && owner != nullptr) SendCorrection(*m, *owner);
    SendSnap(*m, IsMover() || owner == nullptr ? 0 : owner->Id());
}

void NetTransform::SendSnap(NetManager& manager, NetConnectionId except) {
    const NetIdentity& id = *Identity();
    // Placed as it spawns (a bot's first spawn): the spawn itself carries the pose.
    if (id.IsSpawning()) return;
    // Reliable, so that a lost packet cannot bring the slide back; on its own channel it may arrive
    // after newer poses, which the followers keep.
    NetWriter& out = WriteServerPose(manager, TransformMessage::Snap);
    // One encoded packet serves all recipients. Clients that do not have the object are skipped,
    // as is the local connection, which shares the server's transform.
    for (NetConnection* c : manager.Connections())
        if (c->Id() != except && c->isReady && !manager.IsLocalConnection(*c) && manager.IsVisibleTo(id, *c))
            c->Send(NetChannel::Reliable, out);
}

// Null has two meanings: an unknown object leaves the reader usable, so the poses after it can
// still be read, while a behaviour of another kind fails the reader and ends the message.
NetTransform* NetTransform::Find(NetManager& manager, const TransformMessage& message, NetReader& reader) {
    NetIdentity* id = manager.FindObject(message.netId);
    // Updates of an object that has just gone are normal on an unreliable channel.
    if (id == nullptr) return nullptr;
    NetBehaviour* behaviour = manager.PoseChannel().BehaviourAt(*id, message.behaviourIndex);
    auto* sync = dynamic_cast<NetTransform*>(behaviour);
    if (sync == nullptr) reader.Fail("transform of a behaviour that does not sync one");
    return sync;
}

void NetTransform::HandleServerMessage(NetManager& manager, NetConnection& from, NetReader& reader) {
    TransformMessage message;
    if (!message.Read(reader)) return;
    NetTransform* sync = Find(manager, message, reader);
    if (sync == nullptr) return;
    const NetIdentity* id = sync->Identity();
    // Both must hold for a pose to count: the object is moved by its owner, and the sender is that
    // owner.
    if (sync->authority != Authority::Owner || id->OwnerConnectionId() != from.Id()) {
        auto* state = from.State<NetServerConnectionState>();
        if (state != nullptr && !state->warnedTransform) {
            state->warnedTransform = true;
            Log::Warning(
                "[NetTransform] dropped the transform of object {} from connection {}: it does not move "
                "the object (logged once per connection)",
                message.netId, from.Id());
        }
        return;
    }
    if (const char* why = sync->Refusal(message)) {
        if (Time::UnscaledTime() - sync->correctedAt < CorrectionGraceSeconds) return;
        return sync->RefusePose(manager, from, message, why);
    }
    // Must come after Refusal, which measures the step from the previous target.
    sync->Receive(message);
    // Passed on with the server's time; the owner's own stamp and flags mean nothing to others.
    TransformMessage onward = message;
    onward.flags = (message.flags & TransformMessage::HasVelocity) | TransformMessage::HasTime;
    onward.timeMs = NetServerClock::Stamp(Time::UnscaledTime());
    manager.PoseChannel().QueuePose(*id, onward, from.Id());
}

void NetTransform::HandleClientMessage(NetManager& manager, NetReader& reader) {
    // The server's message holds one or more poses; one without a time has the one before's.
    TransformMessage message;
    // Carried from pose to pose, matching how QueuePose leaves out a repeated time: poses stating
    // 5000, nothing and 5050 get 5000, 5000 and 5050.
    uint32_t timeMs = 0;
    bool timed = false;
    do {
        if (!message.Read(reader)) return;
        if (message.flags & TransformMessage::HasTime) {
            timeMs = message.timeMs;
            timed = true;
        } else if (timed) {
            message.flags |= TransformMessage::HasTime;
            message.timeMs = timeMs;
        }
        // A host already has these poses. The check follows the read because the loop moves
        // through the message only by reading; continue goes on to the loop's condition.
        if (manager.IsServerActive()) continue;
        NetTransform* sync = Find(manager, message, reader);
        if (sync == nullptr) continue;
        if (!sync->IsMover()) {
            sync->ReceiveOnClient(manager, message);
        } else if (message.flags & TransformMessage::Correction) {
            // The server refused where this owner put the object: start again from the server's pose.
            sync->GetTransform().SetPositionAndRotation(message.position, message.rotation);
            // Makes the next OnLateFrame send at once. The long gap also zeroes a measured
            // velocity, so the jump back is not reported as speed.
            sync->sentAt = -1e9;
        }
    } while (reader.Ok() && reader.Remaining() > 0);
}

}  // namespace arena
