#pragma once
// Physics: the settings and queries of the physics world that game code reads and calls.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/vector.h"

namespace arena {

class Collider;

/// What a ray or a sweep met first.
struct PhysicsHit {
    Collider* collider = nullptr;  ///< valid until objects are next destroyed
    Vector3 point;                 ///< where it met the surface
    Vector3 normal;                ///< the surface's unit normal there, facing the query
    float distance = 0;            ///< metres: to the point (ray), to where the shape stops (sweep)
};

/// Which solid colliders a ray meets (triggers never).
enum class RayTargets : uint8_t {
    All,
    Static,  ///< only colliders without a rigid body: floors, walls, blocks
};

/// Which of the colliders a ray meets may stop it; the others it passes through. Called during
/// the query: it may read the collider and its object, and must not change the scene.
using RayFilter = std::function<bool(const Collider&)>;

class Physics {
public:
    static constexpr int kLayerCount = 32;
    static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
    static constexpr Vector3 kDefaultGravity{0, -9.81f, 0};

    /// World units per second squared; (0, -9.81, 0) unless changed.
    static Vector3 Gravity() { return gravity; }
    static void SetGravity(Vector3 g);

    /// Objects on layers a and b (0-31, a may equal b) stop colliding, and their pairs raise no
    /// trigger or contact events; pairs already touching see their exit at the next step.
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);
    /// Bits (1 << layer) of the layers that `layer` collides with.
    static uint32_t CollisionMask(int layer);

    /// Every collider (triggers included) on a layer in `layerMask` that touches the sphere, in
    /// creation order of the colliders, as the physics world stands (see SyncTransforms). The
    /// colliders of a rigid body count as on the layer of the body's object. The pointers are
    /// valid until objects are next destroyed.
    static std::vector<Collider*> OverlapSphere(Vector3 center, float radius,
                                                uint32_t layerMask = kAllLayers);
    /// The same into `results` (cleared first), without allocating once it has grown; returns the count.
    static int OverlapSphere(Vector3 center, float radius, std::vector<Collider*>& results,
                             uint32_t layerMask = kAllLayers);

    /// The nearest solid collider on a layer in `layerMask` that the ray from `origin` along
    /// `direction` (any length but zero) meets within `maxDistance` metres, into `hit`; false and
    /// `hit` untouched when none. A collider the ray starts inside is not met. With `accept`, the
    /// nearest of those it accepts.
    [[nodiscard]] static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, PhysicsHit& hit,
                                      uint32_t layerMask = kAllLayers, RayTargets targets = RayTargets::All,
                                      const RayFilter& accept = {});
    /// The first static solid collider on a layer in `layerMask` that an upright capsule (`radius`,
    /// `height` tip to tip along world Y) moving with its centre from `from` to `to` runs into, into
    /// `hit` (the point and normal of the contact; `distance` is how far the centre gets). A surface
    /// the capsule starts against and moves away from or along does not stop it. False when the
    /// way is free or the capsule does not move.
    [[nodiscard]] static bool SweepCapsule(Vector3 from, Vector3 to, float radius, float height,
                                           PhysicsHit& hit, uint32_t layerMask = kAllLayers);

    /// Queries see the poses and layers of the last fixed step; this brings in transforms and
    /// layers that game code changed since, at once.
    static void SyncTransforms();
    /// Changes whenever what the queries see may have changed (a step, a sync, a collider or
    /// body added, removed or rebuilt): a result worked out from the physics world's placements
    /// holds while it stays the same.
    static uint64_t PlacementVersion();
    /// Changes whenever a collider joins or leaves the physics world (not when one moves): a list
    /// of colliders worked out from the world holds while it stays the same.
    static uint64_t ColliderSetVersion();

    /// Creates the physics world and adds it to the frame loop (colliders and bodies do this
    /// themselves when they first need it).
    static void Install();
    /// Drops the physics world (components still in it leave silently) and restores the default
    /// gravity and layer matrix. Test fixtures call this before World::Reset.
    static void ResetForTests();

private:
    friend class PhysicsWorld;
    static Vector3 gravity;
    static std::array<uint32_t, kLayerCount> collisionMasks;
    static uint64_t layerMatrixVersion;  ///< bumped on every matrix change
};

}  // namespace arena
