#pragma once
// What contact callbacks receive: the other collider, its rigid body, the touching points and the
// impulse of the step, all seen from the receiving side.

#include <array>

#include "engine/base/vector.h"

namespace arena {

class Collider;
class Rigidbody;

struct ContactPoint {
    Vector3 point;         ///< world position on the other collider's surface
    Vector3 normal;        ///< unit, pointing from the other collider towards the receiving one
    float separation = 0;  ///< distance along the normal; negative while penetrating
    float impulse = 0;     ///< N·s the solver applied at this point during the step (>= 0)
};

/// Valid for the duration of the callback; do not keep its pointers.
struct Contact {
    static constexpr int kMaxPoints = 4;

    Collider* collider = nullptr;      ///< the other collider
    Rigidbody* rigidbody = nullptr;    ///< the other collider's rigid body; null for a static collider
    Collider* thisCollider = nullptr;  ///< the receiving side's own collider
    /// Total impulse (N·s) the other collider applied to the receiving side during the step: a
    /// body resting on a floor sees a positive y. Zero in exit callbacks.
    Vector3 impulse;
    int pointCount = 0;  ///< 0 in exit callbacks
    std::array<ContactPoint, kMaxPoints> points{};

    /// Mean of the point normals (pointing towards the receiving side); zero without points.
    Vector3 Normal() const {
        Vector3 n;
        for (int i = 0; i < pointCount; ++i) n += points[static_cast<size_t>(i)].normal;
        return n.Normalized();
    }
};

}  // namespace arena
