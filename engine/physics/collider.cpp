/*
 * Turns collider settings into primitive shapes and keeps the physics world informed of them.
 * Enabling adds a collider to the world and disabling removes it; in between, setters store the
 * value and call ShapeChanged, which refreshes the collider only while it has a binding. Shape()
 * cleans up out-of-range sizes as it reads them, so the fields may hold raw values.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/sphere_collider.h"
#include "engine/scene/ref_fields.h"

namespace arena {

float ColliderShape::BoundingRadius(Vector3 scale) const {
    // The largest absolute scale applies to the whole radius, which bounds uneven and mirrored
    // scales: half extents (1, 2, 2) have length 3, and scale (1, -2, 1) makes that 6, plus the
    // margin.
    const float largest = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    float r = 0;
    switch (kind) {
        case Kind::Box:
            r = halfExtents.Magnitude();
            break;
        case Kind::Sphere:
            r = radius;
            break;
        case Kind::Capsule:
            // A capsule shorter than its two caps still reaches its radius: radius 0.5 with height
            // 0.6 gives 0.5, not 0.3.
            r = std::max(radius, 0.5f * height);
            break;
    }
    return r * largest + 1e-3f;  // the physics world's smallest shape
}

void Collider::Describe(Fields<Collider>& f) {
    f("isTrigger", &Collider::isTrigger)("center", &Collider::center);
}

ARENA_REGISTER(Collider)

void BoxCollider::Describe(Fields<BoxCollider>& f) {
    f("size", &BoxCollider::size);
}

ARENA_REGISTER(BoxCollider)

void SphereCollider::Describe(Fields<SphereCollider>& f) {
    f("radius", &SphereCollider::radius);
}

ARENA_REGISTER(SphereCollider)

void CapsuleCollider::Describe(Fields<CapsuleCollider>& f) {
    f("radius", &CapsuleCollider::radius)("height", &CapsuleCollider::height);
    f("direction", &CapsuleCollider::direction);
}

ARENA_REGISTER(CapsuleCollider)

namespace {
// One counter for all shapes, so boxes, spheres and capsules can be ordered against each other.
uint64_t nextCreationOrder = 1;
}

Collider::Collider() : creationOrder(nextCreationOrder++) {}

Collider::~Collider() {
    // Normally gone at OnDisable; this covers teardown paths that skip it.
    if (binding)
        if (PhysicsWorld* w = PhysicsWorld::Existing()) w->RemoveCollider(*this, true);
}

void Collider::OnEnable() {
    PhysicsWorld::Get().AddCollider(*this);
}

void Collider::OnDisable() {
    // Existing() rather than Get(), so that disabling after the world was dropped does not create
    // a new one.
    if (PhysicsWorld* w = PhysicsWorld::Existing()) w->RemoveCollider(*this);
}

void Collider::ShapeChanged() {
    // A binding implies a world, hence no null check.
    if (binding) PhysicsWorld::Existing()->RefreshCollider(*this);
}

void Collider::SetIsTrigger(bool trigger) {
    if (isTrigger == trigger) return;
    isTrigger = trigger;
    ShapeChanged();
}

void Collider::SetCenter(Vector3 c) {
    center = c;
    ShapeChanged();
}

Rigidbody* Collider::AttachedRigidbody() const {
    return binding ? binding->body : nullptr;
}

void BoxCollider::SetSize(Vector3 s) {
    size = s;
    ShapeChanged();
}

ColliderShape BoxCollider::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = Center();
    // Negative edges count as zero, per axis: size (2, -1, 4) gives half extents (1, 0, 2), while
    // Size() still returns -1.
    s.halfExtents = {std::max(0.0f, size.x) * 0.5f, std::max(0.0f, size.y) * 0.5f,
                     std::max(0.0f, size.z) * 0.5f};
    return s;
}

void SphereCollider::SetRadius(float r) {
    radius = r;
    ShapeChanged();
}

ColliderShape SphereCollider::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = Center();
    s.radius = std::max(0.0f, radius);
    return s;
}

void CapsuleCollider::SetRadius(float r) {
    radius = r;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
    height = h;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    direction = std::clamp(axis, 0, 2);
    ShapeChanged();
}

ColliderShape CapsuleCollider::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = Center();
    s.radius = std::max(0.0f, radius);
    s.height = std::max(0.0f, height);
    // Clamped again because Describe also exposes the raw field, which can bypass SetDirection.
    s.axis = std::clamp(direction, 0, 2);
    return s;
}

}  // namespace arena
