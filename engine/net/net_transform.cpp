#include "engine/net/net_transform.h"

#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_manager.h"
#include "engine/reflect/field_traits.h"
#include "engine/scene/scene_object.h"

#include <algorithm>
#include <cmath>

namespace arena {
namespace {

// An idle object is still sent this often, so a lost last update does not leave it behind.
constexpr double KeepAliveSeconds = 1.0;
constexpr float MinMove = 0.001f;  // metres
constexpr float MinTurn = 0.1f;    // degrees

}  // namespace

ARENA_REGISTER(NetTransform)

bool NetTransform::IsMover() const {
    const NetIdentity* id = Identity();
    if (id == nullptr || !id->IsSpawned()) return false;
    if (id->IsServer()) {
        NetManager* m = id->Manager();
        NetConnection* owner = id->ConnectionToClient();
        return authority == Authority::Server || owner == nullptr ||
               (m != nullptr && m->IsLocalConnection(*owner));
    }
    return authority == Authority::Owner && id->HasAuthority();
}

void NetTransform::FollowCurrentPose() {
    const Transform& t = GetTransform();
    targetPosition = t.Position();
    targetRotation = t.Rotation();
    velocity = {};
    hasTarget = false;
}

void NetTransform::OnFrame() {
    if (!hasTarget || IsMover()) return;
    Transform& t = GetTransform();
    // Run ahead along the velocity, but not past two intervals without news.
    const float ahead =
        static_cast<float>(std::min<double>(Time::UnscaledTime() - receivedAt, 2.0 * sendInterval));
    const Vector3 goal = targetPosition + velocity * std::max(ahead, 0.0f);
    if (Vector3::Distance(t.Position(), goal) > snapDistance) {
        t.SetPositionAndRotation(goal, targetRotation);
        return;
    }
    const float step = 1.0f - std::exp(-interpolationRate * Time::UnscaledDeltaTime());
    t.SetPositionAndRotation(Vector3::Lerp(t.Position(), goal, step),
                             Quaternion::Slerp(t.Rotation(), targetRotation, step));
}

void NetTransform::OnLateFrame() {
    if (!IsMover()) return;
    const double now = Time::UnscaledTime();
    if (now - sentAt < sendInterval - 1e-6) return;
    const Transform& t = GetTransform();
    const Vector3 position = t.Position();
    const Quaternion rotation = t.Rotation();
    Vector3 moving{};
    if (syncVelocity) {
        moving = velocitySource
                     ? velocitySource()
                     : (position - sentPosition) / static_cast<float>(std::max(now - sentAt, 1e-3));
        if (!std::isfinite(moving.x) || !std::isfinite(moving.y) || !std::isfinite(moving.z)) moving = {};
    }
    const bool changed = Vector3::Distance(position, sentPosition) > MinMove ||
                         Quaternion::Angle(rotation, sentRotation) > MinTurn ||
                         Vector3::Distance(moving, sentVelocity) > MinMove;
    if (!changed && now - sentAt < KeepAliveSeconds) return;
    // Far from the last send (first send, teleport): do not report a huge measured speed.
    if (!velocitySource && now - sentAt > KeepAliveSeconds) moving = {};
    sentPosition = position;
    sentRotation = rotation;
    sentVelocity = moving;
    sentAt = now;
    velocity = moving;

    NetIdentity* id = Identity();
    NetManager* m = id->Manager();
    TransformMessage message;
    message.netId = id->GetNetId();
    message.behaviourIndex = static_cast<uint8_t>(BehaviourIndex());
    message.flags = syncVelocity ? TransformMessage::HasVelocity : 0;
    message.position = position;
    message.rotation = rotation;
    message.velocity = moving;
    WriteMessage(m->messageWriter, LayerMessageId::Transform, [&](NetWriter& w) { message.Write(w); });
    if (id->IsServer()) {
        m->SendToReadyClients(m->messageWriter.Bytes(), NetChannel::Unreliable, false);
    } else if (NetConnection* c = m->ClientConnection()) {
        c->Send(NetChannel::Unreliable, m->messageWriter);
    }
}

void NetTransform::Receive(const TransformMessage& message) {
    targetPosition = message.position;
    targetRotation = message.rotation;
    velocity = message.velocity;
    receivedAt = Time::UnscaledTime();
    hasTarget = true;
}

NetTransform* NetTransform::Find(NetManager& manager, const TransformMessage& message, NetReader& reader) {
    NetIdentity* id = manager.FindObject(message.netId);
    // Updates of an object that has just gone are normal on an unreliable channel.
    if (id == nullptr) return nullptr;
    NetBehaviour* behaviour = manager.BehaviourAt(*id, message.behaviourIndex);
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
    sync->Receive(message);
    WriteMessage(manager.messageWriter, LayerMessageId::Transform, [&](NetWriter& w) { message.Write(w); });
    manager.SendToReadyClients(manager.messageWriter.Bytes(), NetChannel::Unreliable, false, from.Id());
}

void NetTransform::HandleClientMessage(NetManager& manager, NetReader& reader) {
    TransformMessage message;
    if (!message.Read(reader) || manager.IsServerActive()) return;
    NetTransform* sync = Find(manager, message, reader);
    if (sync != nullptr && !sync->IsMover()) sync->Receive(message);
}

}  // namespace arena
