#include "engine/net/net_layer_messages.h"

#include <cmath>

namespace arena {
namespace {

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

}  // namespace

void AddPlayerMessage::Write(NetWriter& w) const {
    w.WritePackedUInt32(static_cast<uint32_t>(playerControllerId));
    w.WriteBytesAndSize(extraMessage);
}

bool AddPlayerMessage::Read(NetReader& r) {
    const uint32_t id = r.ReadPackedUInt32();
    extraMessage = r.ReadBytesAndSize();
    if (r.Ok() && id > static_cast<uint32_t>(MaxPlayerControllerId))
        r.Fail("player controller id out of range");
    playerControllerId = static_cast<int16_t>(id);
    return r.Ok();
}

void SpawnHeader::Write(NetWriter& w) const {
    w.WriteNetId(netId);
    w.WriteUInt8(flags);
    w.WriteUInt32(templateOrSceneId);
    w.WriteVector3(position);
    w.WriteQuaternion(rotation);
    if (flags & SpawnFlags::LocalPlayer) w.WritePackedUInt32(static_cast<uint32_t>(playerControllerId));
    w.WriteUInt8(blockCount);
}

bool SpawnHeader::Read(NetReader& r) {
    netId = r.ReadNetId();
    flags = r.ReadUInt8();
    templateOrSceneId = r.ReadUInt32();
    position = r.ReadVector3();
    rotation = r.ReadQuaternion();
    const uint32_t controller = (flags & SpawnFlags::LocalPlayer) ? r.ReadPackedUInt32() : 0;
    blockCount = r.ReadUInt8();
    if (r.Ok() && controller > static_cast<uint32_t>(MaxPlayerControllerId))
        r.Fail("player controller id out of range");
    playerControllerId = (flags & SpawnFlags::LocalPlayer) ? static_cast<int16_t>(controller) : -1;
    if (r.Ok() && netId == EmptyNetId) r.Fail("spawn of the empty NetId");
    if (r.Ok() && (flags & ~SpawnFlags::Known) != 0) r.Fail("unknown spawn flags");
    if (r.Ok() && (!Finite(position) || !Finite(rotation))) r.Fail("spawn pose is not finite");
    return r.Ok();
}

void CallHeader::Write(NetWriter& w) const {
    w.WriteNetId(netId);
    w.WriteUInt8(behaviourIndex);
    w.WriteUInt32(callId);
}

bool CallHeader::Read(NetReader& r) {
    netId = r.ReadNetId();
    behaviourIndex = r.ReadUInt8();
    callId = r.ReadUInt32();
    return r.Ok();
}

void ListChangeHeader::Write(NetWriter& w) const {
    w.WriteNetId(netId);
    w.WriteUInt8(behaviourIndex);
    w.WriteUInt8(listIndex);
    w.WriteUInt8(op);
}

bool ListChangeHeader::Read(NetReader& r) {
    netId = r.ReadNetId();
    behaviourIndex = r.ReadUInt8();
    listIndex = r.ReadUInt8();
    op = r.ReadUInt8();
    return r.Ok();
}

void TransformMessage::Write(NetWriter& w) const {
    w.WriteNetId(netId);
    w.WriteUInt8(behaviourIndex);
    w.WriteUInt8(flags);
    if (flags & HasTime) w.WriteUInt32(timeMs);
    w.WriteVector3(position);
    w.WriteQuaternion(rotation);
    if (flags & HasVelocity) w.WriteVector3(velocity);
}

bool TransformMessage::Read(NetReader& r) {
    netId = r.ReadNetId();
    behaviourIndex = r.ReadUInt8();
    flags = r.ReadUInt8();
    timeMs = (flags & HasTime) ? r.ReadUInt32() : 0;
    position = r.ReadVector3();
    rotation = r.ReadQuaternion();
    velocity = (flags & HasVelocity) ? r.ReadVector3() : Vector3{};
    if (r.Ok() && (flags & ~Known) != 0) r.Fail("unknown transform flags");
    if (r.Ok() && (!Finite(position) || !Finite(rotation) || !Finite(velocity)))
        r.Fail("transform is not finite");
    return r.Ok();
}

}  // namespace arena
