#pragma once
// Rotations as unit quaternions, in the left-handed Y-up frame of vector.h.
//
// A positive angle about an axis turns clockwise when seen from the tip of the axis looking back
// at the origin: a positive yaw (about +Y) turns Forward towards Right, a positive pitch (about
// +X) turns Forward towards Down.

#include "engine/base/vector.h"

namespace arena {

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }

    /// Rotation about Z by zDeg, then about X by xDeg, then about Y by yDeg (roll, pitch, yaw).
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    /// The angles Euler() takes, each in [0, 360). At pitch +-90 the roll is folded into the yaw
    /// (z = 0), so only the rotation, not the exact angles, round-trips there.
    Vector3 EulerAngles() const;

    /// Rotation by angleDeg about axis (any length; a zero axis gives Identity()).
    static Quaternion AngleAxis(float angleDeg, Vector3 axis);
    /// The inverse of AngleAxis: angle in [0, 180] and a unit axis (Right() for no rotation).
    void ToAngleAxis(float& angleDeg, Vector3& axis) const;
    /// Shortest rotation taking direction `from` to direction `to`.
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    /// Rotation whose Forward() is `forward` and whose Up() is as close to `up` as possible. A zero
    /// forward gives Identity(); a forward parallel to up gives the shortest turn of Forward() onto it.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());

    /// Spherical interpolation along the shortest path, t clamped to [0, 1].
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    /// Normalised linear interpolation (shortest path, t clamped): cheaper, uneven speed.
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    /// Turns from towards to by at most maxDeg degrees, without overshooting.
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDeg);
    /// Angle in degrees, [0, 180], of the rotation between a and b.
    static float Angle(Quaternion a, Quaternion b);
    static constexpr float Dot(Quaternion a, Quaternion b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    /// True when a and b are the same rotation within maxAngleDeg (q and -q are the same rotation).
    static bool ApproxEqual(Quaternion a, Quaternion b, float maxAngleDeg = 0.01f) {
        return Angle(a, b) <= maxAngleDeg;
    }

    /// The reverse rotation (conjugate over squared norm).
    Quaternion Inverse() const;
    /// Unit length; a (near) zero quaternion gives Identity().
    Quaternion Normalized() const;

    /// Apply o, then this.
    constexpr Quaternion operator*(Quaternion o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    constexpr Quaternion& operator*=(Quaternion o) { return *this = *this * o; }
    /// The vector rotated by this (unit) quaternion.
    constexpr Vector3 operator*(Vector3 v) const {
        const Vector3 u{x, y, z};
        const Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * w + Vector3::Cross(u, t);
    }
    /// Same rotation, within the usual tolerance: |Dot| > 1 - 1e-6, about 0.16 degrees apart at
    /// most. Exact component equality is rarely what callers want after arithmetic.
    bool operator==(const Quaternion& o) const;
    bool operator!=(const Quaternion& o) const { return !(*this == o); }
};

}  // namespace arena
