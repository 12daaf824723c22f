/*
 * Turns the layer's message bodies into bytes and back. Write and Read go through the fields in
 * the same order, because nothing on the wire names a field. Spawn and transform bodies have
 * optional parts, so their flags byte goes out ahead of whatever it governs. The helpers at the
 * top round positions to steps and pack rotations into two or four bytes. After a Read that
 * returns false the fields hold leftovers and must not be used.
 */
#include "engine/net/net_layer_messages.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace arena {
namespace {

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Centimetre steps: the error stays under half a centimetre (per second, for velocity).
constexpr float StepsPerMetre = 100;
// Largest step an int16_t holds both ways, which limits the compact form to 327.67 metres from the
// origin on each axis.
constexpr float MaxSteps = 32767;
// |x| and |z| of an upright rotation; dropping them turns it by at most about 0.01 degrees.
constexpr float UprightTolerance = 1e-4f;
constexpr float TurnSteps = 65536;
// The three smaller components of a unit quaternion lie within +-1/sqrt(2).
constexpr float SmallestRange = 0.70710678f;
constexpr float SmallestSteps = 1023;

bool FitsSteps(const Vector3& v) {
    auto fits = [](float c) { return std::isfinite(c) && std::abs(c * StepsPerMetre) <= MaxSteps; };
    return fits(v.x) && fits(v.y) && fits(v.z);
}

// The cast through int16_t keeps the sign as a bit pattern: -1.5 m becomes -150 and travels as
// 65386, which ReadSteps turns back into -150. Callers check FitsSteps first, since a larger value
// would wrap.
void WriteSteps(NetWriter& w, const Vector3& v) {
    for (float c : {v.x, v.y, v.z}) w.WriteUInt16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * StepsPerMetre))));
}

Vector3 ReadSteps(NetReader& r) {
    auto one = [&] { return static_cast<float>(static_cast<int16_t>(r.ReadUInt16())) / StepsPerMetre; };
    const float x = one();
    const float y = one();
    return {x, y, one()};
}

// Unit length with w >= 0, or false when the rotation cannot be normalised.
bool Canonical(Quaternion q, Quaternion& out) {
    if (!Finite(q)) return false;
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Written as a negated comparison so that NaN would fail too. Squaring large finite components
    // can overflow to infinity, hence the second test.
    if (!(length > 1e-6f) || !std::isfinite(length)) return false;
    out = {q.x / length, q.y / length, q.z / length, q.w / length};
    // q and -q are the same rotation, so flipping all four signs changes nothing but the form.
    if (out.w < 0) out = {-out.x, -out.y, -out.z, -out.w};
    return true;
}

// atan2 of y and w gives half the turn. For 90 degrees both are 0.7071, which makes 0.25 turns or
// 16384 steps; for -90 degrees the mask wraps -16384 to 49152.
uint16_t YawSteps(const Quaternion& q) {
    const double turns = 2.0 * std::atan2(static_cast<double>(q.y), static_cast<double>(q.w)) / (2.0 * std::numbers::pi);
    return static_cast<uint16_t>(std::llround(turns * TurnSteps) & 0xFFFF);
}

// Steps above 32768 give a negative w: 49152 yields y 0.7071 and w -0.7071, the negated form of a
// -90 degree turn and so the same rotation.
Quaternion FromYawSteps(uint16_t steps) {
    const double half = static_cast<double>(steps) / TurnSteps * std::numbers::pi;
    return {0, static_cast<float>(std::sin(half)), 0, static_cast<float>(std::cos(half))};
}

uint32_t SmallestThree(const Quaternion& q) {
    const float c[4] = {q.x, q.y, q.z, q.w};
    uint32_t largest = 0;
    for (uint32_t i = 1; i < 4; ++i)
        if (std::abs(c[i]) > std::abs(c[largest])) largest = i;
    // The largest component is not sent, and the reader rebuilds it as a positive root. If it is
    // negative here, the other three must change sign with it.
    const float sign = c[largest] < 0 ? -1.0f : 1.0f;
    uint32_t packed = largest << 30;
    int shift = 20;
    for (uint32_t i = 0; i < 4; ++i) {
        if (i == largest) continue;
        // Maps -0.7071..0.7071 to 0..1 and then to 0..1023. A zero component gives 511.5, is sent
        // as 512 and comes back as about 0.0007.
        const float unit = (sign * c[i] + SmallestRange) / (2 * SmallestRange);
        const auto step = static_cast<uint32_t>(std::clamp(std::lround(unit * SmallestSteps), 0L, 1023L));
        packed |= step << shift;
        shift -= 10;
    }
    return packed;
}

Quaternion FromSmallestThree(uint32_t packed) {
    const uint32_t largest = packed >> 30;
    float c[4];
    float sum = 0;
    int shift = 20;
    for (uint32_t i = 0; i < 4; ++i) {
        if (i == largest) continue;
        const float unit = static_cast<float>((packed >> shift) & 1023u) / SmallestSteps;
        c[i] = unit * 2 * SmallestRange - SmallestRange;
        sum += c[i] * c[i];
        shift -= 10;
    }
    // Rounding, or arbitrary bits, can push the sum above 1: three fields of 1023 add up to 1.5.
    // The clamp keeps the root real, and the division below restores unit length.
    c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
    const float length = std::sqrt(sum + c[largest] * c[largest]);
    return {c[0] / length, c[1] / length, c[2] / length, c[3] / length};
}

}  // namespace

void AddPlayerMessage::Write(NetWriter& w) const {
    w.WritePackedUInt32(static_cast<uint32_t>(playerControllerId));
    w.WriteBytesAndSize(extraMessage);
}

bool AddPlayerMessage::Read(NetReader& r) {
    const uint32_t id = r.ReadPackedUInt32();
    extraMessage = r.ReadBytesAndSize();
    // Compared as 32 bits before narrowing, or 65536 would turn into a valid-looking 0.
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
    // Tests the same flag bit as Write; reading the id without it would take the block count for
    // an id and shift everything after it.
    const uint32_t controller = (flags & SpawnFlags::LocalPlayer) ? r.ReadPackedUInt32() : 0;
    blockCount = r.ReadUInt8();
    if (r.Ok() && controller > static_cast<uint32_t>(MaxPlayerControllerId))
        r.Fail("player controller id out of range");
    playerControllerId = (flags & SpawnFlags::LocalPlayer) ? static_cast<int16_t>(controller) : -1;
    // The checks on content run only while the reader is good, so fields from a message that ended
    // early are not judged.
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

// Checks only that the bytes were there. Whether the object and the behaviour index exist is for
// the receiver to find out.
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
    // Drops form bits left over from a message that was read, because the forms are chosen afresh
    // below.
    uint8_t wire = flags & Meaning;
    // One flag bit covers position and velocity, so a velocity beyond 327.67 m/s on any axis sends
    // the position as floats too.
    const bool compactPosition = FitsSteps(position) && (!(wire & HasVelocity) || FitsSteps(velocity));
    if (compactPosition) {
        wire |= CompactPosition;
        // A velocity that rounds to zero says nothing the reader does not assume.
        if (std::lround(velocity.x * StepsPerMetre) == 0 && std::lround(velocity.y * StepsPerMetre) == 0 &&
            std::lround(velocity.z * StepsPerMetre) == 0)
            wire &= ~HasVelocity;
    }
    Quaternion unit;
    const bool canonical = Canonical(rotation, unit);
    if (canonical)
        wire |= (std::abs(unit.x) <= UprightTolerance && std::abs(unit.z) <= UprightTolerance) ? YawRotation
                                                                                                 : CompactRotation;
    // All flag bits are settled by now; the reader needs them to know how long the remaining
    // fields are.
    w.WriteNetId(netId);
    w.WriteUInt8(behaviourIndex);
    w.WriteUInt8(wire);
    if (wire & HasTime) w.WriteUInt32(timeMs);
    if (compactPosition) WriteSteps(w, position);
    else w.WriteVector3(position);
    if (wire & YawRotation) w.WriteUInt16(YawSteps(unit));
    else if (wire & CompactRotation) w.WriteUInt32(SmallestThree(unit));
    else w.WriteQuaternion(rotation);
    if (wire & HasVelocity) {
        if (compactPosition) WriteSteps(w, velocity);
        else w.WriteVector3(velocity);
    }
}

bool TransformMessage::Read(NetReader& r) {
    netId = r.ReadNetId();
    behaviourIndex = r.ReadUInt8();
    flags = r.ReadUInt8();
    // An unknown bit could stand for a field this reader cannot measure, so the message is refused
    // before anything further is read.
    if (r.Ok() && (flags & ~Known) != 0) return r.Fail("unknown transform flags"), false;
    if (r.Ok() && (flags & YawRotation) && (flags & CompactRotation))
        return r.Fail("transform has two rotation forms"), false;
    const bool compact = (flags & CompactPosition) != 0;
    timeMs = (flags & HasTime) ? r.ReadUInt32() : 0;
    position = compact ? ReadSteps(r) : r.ReadVector3();
    if (flags & YawRotation) rotation = FromYawSteps(r.ReadUInt16());
    else if (flags & CompactRotation) rotation = FromSmallestThree(r.ReadUInt32());
    else rotation = r.ReadQuaternion();
    velocity = !(flags & HasVelocity) ? Vector3{} : compact ? ReadSteps(r) : r.ReadVector3();
    if (r.Ok() && (!Finite(position) || !Finite(rotation) || !Finite(velocity)))
        r.Fail("transform is not finite");
    return r.Ok();
}

// Runs the real Write and Read, so the rounding cannot drift from what a receiver sees. A pose
// that Read refuses, such as one with a NaN position, comes back unrounded.
TransformMessage TransformMessage::AsReceived() const {
    NetWriter w(64);
    Write(w);
    NetReader r(w.Bytes());
    TransformMessage back;
    return back.Read(r) ? back : *this;
}

}  // namespace arena
