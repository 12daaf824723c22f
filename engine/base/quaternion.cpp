#include "engine/base/quaternion.h"

#include <algorithm>
#include <cmath>

namespace arena {
namespace {

Quaternion AxisRotation(float halfAngleRad, float ax, float ay, float az) {
    const float s = std::sin(halfAngleRad);
    return {ax * s, ay * s, az * s, std::cos(halfAngleRad)};
}

// [0, 360), folding -0 and the 360 that float rounding can produce into 0.
float WrapDegrees(double deg) {
    double r = std::fmod(deg, 360.0);
    if (r < 0) r += 360.0;
    float f = static_cast<float>(r);
    if (f >= 360.0f || f == 0.0f) f = 0.0f;
    return f;
}

// Rotation with the given orthonormal basis as its columns (images of Right, Up, Forward).
Quaternion FromBasis(Vector3 right, Vector3 up, Vector3 forward) {
    const float m00 = right.x, m01 = up.x, m02 = forward.x;
    const float m10 = right.y, m11 = up.y, m12 = forward.y;
    const float m20 = right.z, m21 = up.z, m22 = forward.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

}  // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    const float h = 0.5f * math::kDeg2Rad;
    const Quaternion qx = AxisRotation(xDeg * h, 1, 0, 0);
    const Quaternion qy = AxisRotation(yDeg * h, 0, 1, 0);
    const Quaternion qz = AxisRotation(zDeg * h, 0, 0, 1);
    return qy * qx * qz;
}

Vector3 Quaternion::EulerAngles() const {
    const Quaternion q = Normalized();
    const double qx = q.x, qy = q.y, qz = q.z, qw = q.w;
    // Rows of the rotation matrix R = Ry * Rx * Rz that the angles are read from.
    const double m00 = 1 - 2 * (qy * qy + qz * qz);
    const double m01 = 2 * (qx * qy - qw * qz);
    const double m02 = 2 * (qx * qz + qw * qy);
    const double m10 = 2 * (qx * qy + qw * qz);
    const double m11 = 1 - 2 * (qx * qx + qz * qz);
    const double m12 = 2 * (qy * qz - qw * qx);
    const double m22 = 1 - 2 * (qx * qx + qy * qy);
    // m12 = -sin(x), (m10, m11) = cos(x) * (sin z, cos z), (m02, m22) = cos(x) * (sin y, cos y).
    const double cosX = std::sqrt(m10 * m10 + m11 * m11);
    const double xRad = std::atan2(-m12, cosX);
    double yRad;
    if (cosX > 1e-5) {
        yRad = std::atan2(m02, m22);
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis; keep it in yaw.
        yRad = m12 < 0 ? std::atan2(m01, m00) : std::atan2(-m01, m00);
    }
    // Roll is whatever rotation remains after undoing yaw and pitch. Near +-90 pitch yaw is
    // poorly determined, and taking the remainder keeps the rebuilt rotation accurate anyway.
    const double cy = std::cos(yRad / 2), sy = std::sin(yRad / 2);
    const double cx = std::cos(xRad / 2), sx = std::sin(xRad / 2);
    // p = Ry * Rx; r = conj(p) * q; roll = 2 atan2(r.z, r.w).
    const double pw = cy * cx, px = -cy * sx, py = -sy * cx, pz = sy * sx;  // conj(p)
    const double rw = pw * qw - px * qx - py * qy - pz * qz;
    const double rz = pw * qz + px * qy - py * qx + pz * qw;
    const double zRad = 2 * std::atan2(rz, rw);
    const double r2d = 180.0 / 3.14159265358979323846;
    return {WrapDegrees(xRad * r2d), WrapDegrees(yRad * r2d), WrapDegrees(zRad * r2d)};
}

Quaternion Quaternion::AngleAxis(float angleDeg, Vector3 axis) {
    const Vector3 n = axis.Normalized();
    if (n == Vector3::Zero()) return Identity();
    return AxisRotation(angleDeg * 0.5f * math::kDeg2Rad, n.x, n.y, n.z);
}

void Quaternion::ToAngleAxis(float& angleDeg, Vector3& axis) const {
    Quaternion q = Normalized();
    if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
    const Vector3 v{q.x, q.y, q.z};
    const float s = v.Magnitude();
    angleDeg = 2.0f * std::atan2(s, q.w) * math::kRad2Deg;
    axis = s > 1e-7f ? v / s : Vector3::Right();
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    const Vector3 f = from.Normalized();
    const Vector3 t = to.Normalized();
    if (f == Vector3::Zero() || t == Vector3::Zero()) return Identity();
    const float d = Vector3::Dot(f, t);
    if (d < -0.999999f) {
        // Opposite directions: half a turn about any perpendicular axis; prefer Up so that a
        // level direction turns round as a yaw.
        Vector3 axis = Vector3::Cross(Vector3::Up(), f);
        if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::Right(), f);
        const Vector3 n = axis.Normalized();
        return {n.x, n.y, n.z, 0};
    }
    const Vector3 c = Vector3::Cross(f, t);
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    const Vector3 f = forward.Normalized();
    if (f == Vector3::Zero()) return Identity();
    const Vector3 right = Vector3::Cross(up, f);
    const float rightLength = right.Magnitude();
    if (rightLength < 1e-6f * std::max(up.Magnitude(), 1e-30f) || rightLength < 1e-12f) {
        return FromToRotation(Vector3::Forward(), f);
    }
    const Vector3 r = right / rightLength;
    return FromBasis(r, Vector3::Cross(f, r), f);
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    a = a.Normalized();
    b = b.Normalized();
    float d = Dot(a, b);
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    float wa, wb;
    if (d > 0.9995f) {
        // Nearly the same: linear weights avoid dividing by a tiny sine.
        wa = 1 - t;
        wb = t;
    } else {
        const float theta = std::acos(d);
        const float s = std::sin(theta);
        wa = std::sin((1 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    return SlerpUnclamped(a, b, math::Clamp01(t));
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    t = math::Clamp01(t);
    const float sign = Dot(a, b) < 0 ? -1.0f : 1.0f;
    const float wa = 1 - t, wb = t * sign;
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDeg) {
    const float angle = Angle(from, to);
    if (angle == 0) return to;
    return SlerpUnclamped(from, to, std::min(1.0f, maxDeg / angle));
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // atan2 of the relative rotation keeps small angles accurate, where acos(dot) is not.
    const Quaternion r = a.Normalized().Inverse() * b.Normalized();
    const float s = Vector3{r.x, r.y, r.z}.Magnitude();
    return 2.0f * std::atan2(s, std::fabs(r.w)) * math::kRad2Deg;
}

Quaternion Quaternion::Inverse() const {
    const float n = Dot(*this, *this);
    if (n < 1e-30f) return Identity();
    return {-x / n, -y / n, -z / n, w / n};
}

Quaternion Quaternion::Normalized() const {
    const float n = std::sqrt(Dot(*this, *this));
    if (n < 1e-15f) return Identity();
    return {x / n, y / n, z / n, w / n};
}

bool Quaternion::operator==(const Quaternion& o) const {
    return std::fabs(Dot(*this, o)) > 1.0f - 1e-6f;
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
    t = math::Clamp01(t);
    const float lenA = a.Magnitude(), lenB = b.Magnitude();
    const float length = lenA + (lenB - lenA) * t;
    if (lenA < 1e-6f || lenB < 1e-6f) return Lerp(a, b, t);
    const Vector3 from = a / lenA, to = b / lenB;
    Vector3 axis = Cross(from, to);
    // atan2 keeps a small angle exact where acos of a dot product near 1 loses most of it (a
    // follow camera closing in would stop short every frame).
    const float angle = std::atan2(axis.Magnitude(), Dot(from, to)) * math::kRad2Deg;
    if (angle < 1e-4f) return Lerp(a, b, t);
    // Opposite directions: any axis across them is a great arc.
    if (axis.SqrMagnitude() < 1e-12f) axis = std::fabs(from.y) < 0.99f ? Cross(from, Up()) : Cross(from, Right());
    return (Quaternion::AngleAxis(angle * t, axis) * from) * length;
}

}  // namespace arena
