#pragma once
// 2D and 3D float vectors.
//
// World axes are left-handed with Y up: +X right, +Y up, +Z forward. Cross() is the usual
// component formula, so Cross(Right(), Up()) == Forward() and Cross(Forward(), Up()) == Left():
// in this left-handed frame the result follows the left-hand rule.

#include "engine/base/math_util.h"

#include <cmath>

namespace arena {

struct Vector3;

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x, float y) : x(x), y(y) {}

    static constexpr Vector2 Zero() { return {0, 0}; }
    static constexpr Vector2 One() { return {1, 1}; }
    static constexpr Vector2 Up() { return {0, 1}; }
    static constexpr Vector2 Down() { return {0, -1}; }
    static constexpr Vector2 Right() { return {1, 0}; }
    static constexpr Vector2 Left() { return {-1, 0}; }

    /// (x, y, 0).
    constexpr Vector3 ToVector3() const;
    /// (x, 0, y): a point of the ground plane.
    constexpr Vector3 ToXZ() const;

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2& operator+=(Vector2 o) { return *this = *this + o; }
    constexpr Vector2& operator-=(Vector2 o) { return *this = *this - o; }
    constexpr Vector2& operator*=(float s) { return *this = *this * s; }
    constexpr Vector2& operator/=(float s) { return *this = *this / s; }
    /// Exact comparison; use ApproxEqual for computed values.
    constexpr bool operator==(const Vector2&) const = default;

    constexpr float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    /// Unit vector in the same direction; vectors shorter than 1e-5 give Zero().
    Vector2 Normalized() const {
        const float m = Magnitude();
        return m > 1e-5f ? *this / m : Zero();
    }

    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static constexpr Vector2 Min(Vector2 a, Vector2 b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
    }
    static constexpr Vector2 Max(Vector2 a, Vector2 b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
    }
    /// t clamped to [0, 1].
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        return LerpUnclamped(a, b, math::Clamp01(t));
    }
    static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
    /// Moves by at most maxDistance towards target without overshooting.
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistance) {
        const Vector2 d = target - current;
        const float sqr = d.SqrMagnitude();
        if (sqr == 0 || (maxDistance >= 0 && sqr <= maxDistance * maxDistance)) return target;
        return current + d / std::sqrt(sqr) * maxDistance;
    }
    /// Unsigned angle between the directions in degrees, [0, 180]; 0 when either is zero.
    static float Angle(Vector2 from, Vector2 to) {
        const float denom = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
        if (denom < 1e-15f) return 0;
        return std::acos(math::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * math::kRad2Deg;
    }
    /// Angle() signed: positive when `to` is counter-clockwise from `from`.
    static float SignedAngle(Vector2 from, Vector2 to) {
        const float sign = from.x * to.y - from.y * to.x >= 0 ? 1.0f : -1.0f;
        return Angle(from, to) * sign;
    }
    static Vector2 ClampMagnitude(Vector2 v, float maxLength) {
        if (v.SqrMagnitude() > maxLength * maxLength) return v.Normalized() * maxLength;
        return v;
    }
    /// Rotated 90 degrees counter-clockwise.
    static constexpr Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }
    static constexpr Vector2 Reflect(Vector2 v, Vector2 normal) { return v - normal * (2 * Dot(v, normal)); }
    /// Component-wise comparison within an absolute tolerance.
    static bool ApproxEqual(Vector2 a, Vector2 b, float tolerance = 1e-5f) {
        return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
    }
};

constexpr Vector2 operator*(float s, Vector2 v) {
    return v * s;
}

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x, float y, float z = 0) : x(x), y(y), z(z) {}
    /// (v.x, v.y, z).
    constexpr explicit Vector3(Vector2 v, float z = 0) : x(v.x), y(v.y), z(z) {}

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Down() { return {0, -1, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static constexpr Vector3 Back() { return {0, 0, -1}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
    static constexpr Vector3 Left() { return {-1, 0, 0}; }

    /// (x, y): drops z.
    constexpr Vector2 XY() const { return {x, y}; }
    /// (x, z): the ground-plane part.
    constexpr Vector2 XZ() const { return {x, z}; }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    constexpr Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    constexpr Vector3& operator*=(float s) { return *this = *this * s; }
    constexpr Vector3& operator/=(float s) { return *this = *this / s; }
    /// Exact comparison; use ApproxEqual for computed values.
    constexpr bool operator==(const Vector3&) const = default;

    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    /// Unit vector in the same direction; vectors shorter than 1e-5 give Zero().
    Vector3 Normalized() const {
        const float m = Magnitude();
        return m > 1e-5f ? *this / m : Zero();
    }

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    /// Standard formula; see the axis note at the top of the file.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vector3 Min(Vector3 a, Vector3 b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    }
    static constexpr Vector3 Max(Vector3 a, Vector3 b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    }
    /// t clamped to [0, 1].
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        return LerpUnclamped(a, b, math::Clamp01(t));
    }
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    /// Spherical interpolation of two vectors from the origin, t clamped to 0..1: the direction
    /// turns along the great arc, the length changes linearly.
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);
    /// Moves by at most maxDistance towards target without overshooting.
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistance) {
        const Vector3 d = target - current;
        const float sqr = d.SqrMagnitude();
        if (sqr == 0 || (maxDistance >= 0 && sqr <= maxDistance * maxDistance)) return target;
        return current + d / std::sqrt(sqr) * maxDistance;
    }
    /// Unsigned angle between the directions in degrees, [0, 180]; 0 when either is zero.
    static float Angle(Vector3 from, Vector3 to) {
        const float denom = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
        if (denom < 1e-15f) return 0;
        return std::acos(math::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * math::kRad2Deg;
    }
    /// Angle() signed by the turn about axis: positive when from -> to turns clockwise seen from
    /// the tip of axis (e.g. Forward -> Right about Up is +90).
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
        const float sign = Dot(axis, Cross(from, to)) >= 0 ? 1.0f : -1.0f;
        return Angle(from, to) * sign;
    }
    static Vector3 ClampMagnitude(Vector3 v, float maxLength) {
        if (v.SqrMagnitude() > maxLength * maxLength) return v.Normalized() * maxLength;
        return v;
    }
    /// Component of v along onNormal (any length); Zero() for a zero normal.
    static constexpr Vector3 Project(Vector3 v, Vector3 onNormal) {
        const float sqr = Dot(onNormal, onNormal);
        if (sqr < 1e-15f) return Zero();
        return onNormal * (Dot(v, onNormal) / sqr);
    }
    /// v with its component along planeNormal removed.
    static constexpr Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
        return v - Project(v, planeNormal);
    }
    static constexpr Vector3 Reflect(Vector3 v, Vector3 normal) { return v - normal * (2 * Dot(v, normal)); }
    /// Component-wise comparison within an absolute tolerance.
    static bool ApproxEqual(Vector3 a, Vector3 b, float tolerance = 1e-5f) {
        return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
               std::fabs(a.z - b.z) <= tolerance;
    }
};

constexpr Vector3 operator*(float s, Vector3 v) {
    return v * s;
}

constexpr Vector3 Vector2::ToVector3() const {
    return {x, y, 0};
}
constexpr Vector3 Vector2::ToXZ() const {
    return {x, 0, y};
}

}  // namespace arena
