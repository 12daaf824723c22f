/*
 * Static front of the physics world for game code. Gravity and the layer matrix are kept here, so
 * they can be set before a world exists, while queries are forwarded to the current world and find
 * nothing when there is none. Install creates the world and ResetForTests drops it.
 */
#include "engine/physics/physics.h"

#include <cassert>

#include "engine/base/static_reset.h"
#include "engine/physics/physics_world.h"

namespace arena {
namespace {
// Initialising this constant is what registers the reset; its value is not read.
[[maybe_unused]] const bool resetRegistered =
    StaticResets::Add([] { Physics::ResetForTests(); }, StaticResets::Phase::BeforeWorld);
}  // namespace

Vector3 Physics::gravity = Physics::kDefaultGravity;
// Entry a has bit b set while layers a and b collide. All pairs start out colliding.
std::array<uint32_t, Physics::kLayerCount> Physics::collisionMasks = [] {
    std::array<uint32_t, kLayerCount> m{};
    m.fill(kAllLayers);
    return m;
}();
uint64_t Physics::layerMatrixVersion = 0;

void Physics::SetGravity(Vector3 g) {
    gravity = g;
    if (PhysicsWorld* w = PhysicsWorld::Existing()) w->ApplyGravity();
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    assert(a >= 0 && a < kLayerCount && b >= 0 && b < kLayerCount && "physics layers are 0-31");
    // Checking one direction is enough because the matrix is kept symmetric. Returning early
    // leaves the version alone, so an unchanged setting causes no re-filtering.
    if (GetIgnoreLayerCollision(a, b) == ignore) return;
    const uint32_t bitA = 1u << a, bitB = 1u << b;
    if (ignore) {
        // Both entries change together: ignoring 2 and 5 clears bit 5 of entry 2 and bit 2 of
        // entry 5. With a equal to b, the same bit is cleared twice, which is harmless.
        collisionMasks[static_cast<size_t>(a)] &= ~bitB;
        collisionMasks[static_cast<size_t>(b)] &= ~bitA;
    } else {
        collisionMasks[static_cast<size_t>(a)] |= bitB;
        collisionMasks[static_cast<size_t>(b)] |= bitA;
    }
    // The world re-filters its objects before its next step.
    ++layerMatrixVersion;
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    assert(a >= 0 && a < kLayerCount && b >= 0 && b < kLayerCount && "physics layers are 0-31");
    return (collisionMasks[static_cast<size_t>(a)] & (1u << b)) == 0;
}

uint32_t Physics::CollisionMask(int layer) {
    assert(layer >= 0 && layer < kLayerCount && "physics layers are 0-31");
    return collisionMasks[static_cast<size_t>(layer)];
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, uint32_t layerMask) {
    std::vector<Collider*> out;
    OverlapSphere(center, radius, out, layerMask);
    return out;
}

int Physics::OverlapSphere(Vector3 center, float radius, std::vector<Collider*>& results,
                           uint32_t layerMask) {
    // Cleared before the world is looked up, so a caller reusing its vector sees no old results
    // when there is no world.
    results.clear();
    PhysicsWorld* w = PhysicsWorld::Existing();
    return w ? w->OverlapSphere(center, radius, layerMask, results) : 0;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, PhysicsHit& hit,
                      uint32_t layerMask, RayTargets targets, const RayFilter& accept) {
    PhysicsWorld* w = PhysicsWorld::Existing();
    return w != nullptr && w->Raycast(origin, direction, maxDistance, layerMask, targets, accept, hit);
}

bool Physics::SweepCapsule(Vector3 from, Vector3 to, float radius, float height, PhysicsHit& hit,
                           uint32_t layerMask) {
    PhysicsWorld* w = PhysicsWorld::Existing();
    return w != nullptr && w->SweepCapsule(from, to, radius, height, layerMask, hit);
}

uint64_t Physics::PlacementVersion() {
    // A static counter, readable without a world.
    return PhysicsWorld::placementVersion;
}

uint64_t Physics::ColliderSetVersion() {
    return PhysicsWorld::colliderSetVersion;
}

void Physics::SyncTransforms() {
    if (PhysicsWorld* w = PhysicsWorld::Existing()) w->SyncTransforms();
}

void Physics::Install() {
    PhysicsWorld::Get();
}

void Physics::ResetForTests() {
    // The world goes first, so gravity can then be assigned directly, with no world left to apply
    // it to.
    PhysicsWorld::Drop();
    gravity = kDefaultGravity;
    collisionMasks.fill(kAllLayers);
    // Counts on instead of returning to 0, so a version remembered from before the reset no longer
    // matches.
    ++layerMatrixVersion;
}

}  // namespace arena
