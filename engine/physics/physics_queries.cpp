// PhysicsWorld: the ray and the capsule sweep behind Physics::Raycast and Physics::SweepCapsule.

#include <cmath>

#include "engine/physics/physics_world.h"

namespace arena {

using detail::FromBt;
using detail::ToBt;

namespace {

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// AddToBullet enters each object with the single group bit 1 << layer, so an object on layer 3 has
// group 8 and passes when the mask contains 8. The cast keeps the test unsigned for layer 31,
// whose bit is the sign bit of an int.
bool OnLayer(const btBroadphaseProxy* proxy, uint32_t layerMask) {
    return (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & layerMask) != 0;
}

/// A collider of no rigid body: what never moves by itself.
bool IsStaticCollider(const btCollisionObject& o) {
    // The user index alone is not enough: a trigger riding on a body is also a kColliderObject,
    // but its binding names that body.
    return o.getUserIndex() == detail::kColliderObject && PhysicsWorld::OwnerBody(&o) == nullptr;
}

}  // namespace

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                           RayTargets targets, const RayFilter& accept, PhysicsHit& hit) {
    const float length = direction.Magnitude();
    // The negated comparisons also turn away NaN, which a plain `length <= 0` would let through.
    if (!(length > 0) || !(maxDistance > 0) || !Finite(origin) || !std::isfinite(length) ||
        !std::isfinite(maxDistance))
        return false;
    // Static targets skip the refresh, since a step does not move them.
    if (targets == RayTargets::All && aabbsDirty) {
        // Moving bounds lag behind their poses after a step (see OverlapSphere).
        world.updateAabbs();
        aabbsDirty = false;
    }
    const btVector3 from = ToBt(origin);
    // Direction need not be unit length: (0, 0, 2) with maxDistance 10 is scaled by 5, so the
    // segment is exactly 10 long.
    const btVector3 to = ToBt(origin + direction * (maxDistance / length));

    struct Callback final : btCollisionWorld::ClosestRayResultCallback {
        Callback(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
        const PhysicsWorld* owner = nullptr;
        const RayFilter* accept = nullptr;
        uint32_t mask = 0;
        bool staticOnly = false;
        // Compound child index of the nearest hit so far, -1 when the shape has no parts.
        int child = -1;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!OnLayer(proxy, mask)) return false;
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // Objects without contact response, which is how triggers are entered, never stop the
            // ray.
            return o->hasContactResponse() && (!staticOnly || IsStaticCollider(*o));
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
            // A compound body's part is known only here.
            const int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            if (*accept) {
                // Passed through: the nearest so far stays, and so does the ray's reach.
                const Collider* collider = owner->ColliderAt(r.m_collisionObject, part);
                if (collider == nullptr || !(*accept)(*collider)) return m_closestHitFraction;
            }
            // Must run before the base call, which lowers m_closestHitFraction to this hit's own
            // fraction.
            if (r.m_hitFraction < m_closestHitFraction) child = part;
            return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
        }
    } callback(from, to);
    callback.owner = this;
    callback.accept = &accept;
    callback.mask = layerMask;
    callback.staticOnly = targets == RayTargets::Static;
    world.rayTest(from, to, callback);
    if (!callback.hasHit()) return false;
    Collider* collider = ColliderAt(callback.m_collisionObject, callback.child);
    if (collider == nullptr) return false;
    hit.collider = collider;
    hit.point = FromBt(callback.m_hitPointWorld);
    hit.normal = FromBt(callback.m_hitNormalWorld.normalized());
    // The segment is maxDistance long, so a fraction of 0.25 with maxDistance 10 gives 2.5.
    hit.distance = callback.m_closestHitFraction * maxDistance;
    return true;
}

bool PhysicsWorld::SweepCapsule(Vector3 from, Vector3 to, float radius, float height, uint32_t layerMask,
                                PhysicsHit& hit) {
    // Height only has to be finite, because a short one is clamped below.
    if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(height) || !Finite(from) || !Finite(to))
        return false;
    const btVector3 start = ToBt(from), end = ToBt(to);
    const btVector3 path = end - start;
    // Moves shorter than about 1e-6 report no hit; they have no reliable direction to normalize.
    if (path.length2() < 1e-12f) return false;

    struct Callback final : btCollisionWorld::ClosestConvexResultCallback {
        Callback(const btVector3& a, const btVector3& b) : ClosestConvexResultCallback(a, b) {}
        uint32_t mask = 0;
        btVector3 way;  ///< unit direction of the move
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!OnLayer(proxy, mask)) return false;
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return o->hasContactResponse() && IsStaticCollider(*o);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
            // Brought into world space to compare with `way`. Moving along +x, a floor normal (0,
            // 1, 0) gives 0 and is ignored, while a wall normal (-1, 0, 0) gives -1 and counts.
            const btVector3 normal =
                normalInWorld ? r.m_hitNormalLocal
                              : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            // Only a surface it starts against reports a normal that does not face the move: the
            // capsule leaves it or slides along it, and is not stopped there.
            if (normal.dot(way) > -1e-3f) return 1;
            return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
        }
    } callback(start, end);
    callback.mask = layerMask;
    callback.way = path.normalized();
    // Bullet wants the length between the cap centres: height 2 with radius 0.5 gives 1, and
    // height 0.8 gives 0, a plain sphere.
    const btCapsuleShape capsule(radius, std::max(height - 2 * radius, 0.0f));
    // Identity rotation at both ends keeps the capsule upright along y, with `from` and `to` as
    // its centre.
    world.convexSweepTest(&capsule, btTransform(btQuaternion::getIdentity(), start),
                          btTransform(btQuaternion::getIdentity(), end), callback);
    if (!callback.hasHit()) return false;
    // A static collider has its own object with one shape, so there is no child index to pass.
    Collider* collider = ColliderAt(callback.m_hitCollisionObject, -1);
    if (collider == nullptr) return false;
    hit.collider = collider;
    hit.point = FromBt(callback.m_hitPointWorld);
    hit.normal = FromBt(callback.m_hitNormalWorld.normalized());
    // How far the centre travels before contact, not the distance to the hit point.
    hit.distance = callback.m_closestHitFraction * path.length();
    return true;
}

}  // namespace arena
