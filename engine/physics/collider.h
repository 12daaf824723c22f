#pragma once
// Collider: the shape of an object for the physics world. A collider moves with the rigid body on
// its object or on the nearest parent that has one; without one it is static (game code may still
// move it through the transform). A trigger has no contact response: it reports trigger events
// (OnTriggerEnter/Stay/Exit) instead of contact events and pushes nothing.

#include <cstdint>
#include <memory>

#include "engine/base/vector.h"
#include "engine/reflect/fields.h"
#include "engine/scene/scene_component.h"

namespace arena {

class Rigidbody;
namespace detail {
struct ColliderBinding;
}

/// A collider's primitive in its object's frame, before the transform's scale.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vector3 center;       ///< offset from the object's origin
    Vector3 halfExtents;  ///< box only
    float radius = 0;     ///< sphere and capsule
    float height = 0;     ///< capsule: total length along its axis, caps included
    int axis = 1;         ///< capsule: 0 = X, 1 = Y, 2 = Z

    /// Farthest any point of the shape, built at `scale`, lies from its centre (with the physics
    /// world's smallest-shape margin).
    float BoundingRadius(Vector3 scale) const;
};

class Collider : public SceneComponent {
    ARENA_OBJECT(Collider, SceneComponent)
public:
    Collider();
    ~Collider() override;

    bool IsTrigger() const { return isTrigger; }
    void SetIsTrigger(bool trigger);
    /// Offset of the shape from the object's origin, in the object's frame.
    Vector3 Center() const { return center; }
    void SetCenter(Vector3 c);

    /// The rigid body this collider moves with; null while static or not in the physics world.
    Rigidbody* AttachedRigidbody() const;
    /// Increasing with construction: the order of query results and of callbacks within a step.
    uint64_t CreationOrder() const { return creationOrder; }
    /// True while enabled on an active object (the physics world knows it).
    bool IsInPhysicsWorld() const { return binding != nullptr; }
    /// Where queries see the shape now (the pose of the last step or SyncTransforms): its centre
    /// in world space, the layer it is filed under and the scale it was built with. False while
    /// not in the physics world or waiting for its body.
    struct Placement {
        Vector3 center;
        Vector3 builtScale;
        int layer = 0;
    };
    bool PlacementInPhysicsWorld(Placement& out) const;

    virtual ColliderShape Shape() const = 0;

    static void Describe(Fields<Collider>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;
    /// Shape subclasses call this after a size change so the physics world rebuilds the shape.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    bool isTrigger = false;
    Vector3 center;
    uint64_t creationOrder;
    std::unique_ptr<detail::ColliderBinding> binding;  ///< set while in the physics world
};

}  // namespace arena
