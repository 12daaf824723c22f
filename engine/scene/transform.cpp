/*
 * Stores only the pose relative to the parent and works out world values on demand by recursing up
 * the parent chain, so moving a parent needs no update of its children. World setters convert
 * through the parent's inverse and end in the local setters, which count the change. Re-parenting
 * also lets the world recompute which objects are active.
 */
#include "engine/scene/transform.h"

#include <algorithm>

#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace arena {
namespace {
Vector3 Mul(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
// A zero scale cannot be undone, so that axis yields 0 instead of infinity: (4, 5, 6) by (2, 0, 1)
// gives (2, 0, 6).
Vector3 Div(Vector3 a, Vector3 b) {
    auto safe = [](float n, float d) { return d == 0 ? 0.0f : n / d; };
    return {safe(a.x, b.x), safe(a.y, b.y), safe(a.z, b.z)};
}
}  // namespace

const std::shared_ptr<LifeToken>& Transform::Life() const { return object.Life(); }

void Transform::SetLocalPosition(Vector3 p) {
    localPosition = p;
    ++changeCount;
}
void Transform::SetLocalRotation(Quaternion r) {
    localRotation = r.Normalized();
    ++changeCount;
}
void Transform::SetLocalScale(Vector3 s) {
    localScale = s;
    ++changeCount;
}

Vector3 Transform::Position() const { return parent ? parent->TransformPoint(localPosition) : localPosition; }

Quaternion Transform::Rotation() const { return parent ? parent->Rotation() * localRotation : localRotation; }

// Multiplies axis by axis and ignores rotation, so under a rotated parent with uneven scale the
// result is only approximate.
Vector3 Transform::LossyScale() const { return parent ? Mul(parent->LossyScale(), localScale) : localScale; }

void Transform::SetPosition(Vector3 p) { SetLocalPosition(parent ? parent->InverseTransformPoint(p) : p); }

void Transform::SetRotation(Quaternion r) {
    SetLocalRotation(parent ? parent->Rotation().Inverse() * r : r);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion r) {
    SetPosition(p);
    SetRotation(r);
}

void Transform::LookAt(Vector3 target, Vector3 up) {
    Vector3 dir = target - Position();
    // With the target at this very position there is no direction to face, so the rotation stays.
    if (dir.SqrMagnitude() > 0) SetRotation(Quaternion::LookRotation(dir, up));
}

// Scale, then rotation, then offset: at (10, 0, 0), unrotated with scale 2, local (1, 0, 0)
// becomes (12, 0, 0). InverseTransformPoint undoes these in reverse order.
Vector3 Transform::TransformPoint(Vector3 local) const {
    return Position() + Rotation() * Mul(LossyScale(), local);
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    return Div(Rotation().Inverse() * (world - Position()), LossyScale());
}

void Transform::SetParent(Transform* newParent, bool keepWorldPose) {
    if (newParent == parent) return;
    // Refuse cycles: a transform cannot go under itself or its own children.
    for (Transform* t = newParent; t; t = t->parent)
        if (t == this) return;
    // The world pose is read through the old parent, so it must be taken before the links change.
    Vector3 worldPos = Position();
    Quaternion worldRot = Rotation();
    Vector3 worldScale = LossyScale();
    if (parent) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent = newParent;
    if (parent) parent->children.push_back(this);
    if (keepWorldPose) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        localScale = parent ? Div(worldScale, parent->LossyScale()) : worldScale;
    }
    ++changeCount;
    // The new parent may differ in active state, so this can run enable or disable hooks before
    // SetParent returns.
    World::Get().RefreshActive(object);
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent) t = t->parent;
    return t;
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent)
        if (t == &other) return true;
    return false;
}

// Takes one name per step and the first child that matches it: "Arm/Hand" looks for Arm here, then
// Hand below Arm. An empty path or a missing name gives null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty() && at) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children) {
            if (c->object.Name() == part) {
                next = c;
                break;
            }
        }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at == this ? nullptr : at);
}

}  // namespace arena
