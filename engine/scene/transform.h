#pragma once
// Position, rotation and scale of a scene object, relative to its parent's transform.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/base/quaternion.h"
#include "engine/base/vector.h"
#include "engine/scene/ref.h"

namespace arena {

class SceneObject;

class Transform {
public:
    explicit Transform(SceneObject& owner) : object(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Object() const { return object; }
    const std::shared_ptr<LifeToken>& Life() const;

    Vector3 LocalPosition() const { return localPosition; }
    Quaternion LocalRotation() const { return localRotation; }
    Vector3 LocalScale() const { return localScale; }
    void SetLocalPosition(Vector3 p);
    void SetLocalRotation(Quaternion r);
    void SetLocalScale(Vector3 s);

    /// World pose.
    Vector3 Position() const;
    Quaternion Rotation() const;
    Vector3 LossyScale() const;
    void SetPosition(Vector3 p);
    void SetRotation(Quaternion r);
    void SetPositionAndRotation(Vector3 p, Quaternion r);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }

    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    void LookAt(Vector3 target, Vector3 up = Vector3::Up());
    void Translate(Vector3 worldDelta) { SetPosition(Position() + worldDelta); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Rotation().Inverse() * world; }

    Transform* Parent() const { return parent; }
    /// Re-parents; keeps the world pose when asked, else keeps the local values.
    /// A null parent makes the object a root of the scene.
    void SetParent(Transform* newParent, bool keepWorldPose = true);
    int ChildCount() const { return static_cast<int>(children.size()); }
    Transform* Child(int index) const { return children[static_cast<size_t>(index)]; }
    const std::vector<Transform*>& Children() const { return children; }
    Transform* Root();
    bool IsChildOf(const Transform& other) const;
    /// Child by name, or a "a/b/c" path of names below this transform.
    Transform* Find(std::string_view path) const;

    /// Counts changes of the local pose; movers compare it to notice teleports.
    uint64_t ChangeCount() const { return changeCount; }

private:
    friend class World;
    SceneObject& object;
    Transform* parent = nullptr;
    std::vector<Transform*> children;
    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale = Vector3::One();
    uint64_t changeCount = 0;
};

}  // namespace arena
