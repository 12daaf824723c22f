#pragma once
// Rigidbody: makes its object (and the colliders on it and on its children) a simulated body.
// The physics world moves the transform after each fixed step; game code that moves the transform
// teleports the body before the next one. A kinematic body is not simulated: it follows its
// transform and pushes dynamic bodies out of its way.

#include <memory>

#include "engine/base/vector.h"
#include "engine/scene/scene_component.h"

namespace arena {

namespace detail {
struct BodyBinding;
}

class Rigidbody : public SceneComponent {
    ARENA_OBJECT(Rigidbody, SceneComponent)
public:
    Rigidbody();
    ~Rigidbody() override;

    float Mass() const { return mass; }
    void SetMass(float kg);
    /// Linear drag: the velocity decays by e^(-drag) per second (0 = none).
    float Drag() const { return drag; }
    void SetDrag(float perSecond);
    float AngularDrag() const { return angularDrag; }
    void SetAngularDrag(float perSecond);
    bool UseGravity() const { return useGravity; }
    void SetUseGravity(bool on);
    bool IsKinematic() const { return isKinematic; }
    void SetIsKinematic(bool on);
    /// Rotation about a world axis frozen (characters freeze all three).
    bool FreezeRotationX() const { return freezeRotationX; }
    bool FreezeRotationY() const { return freezeRotationY; }
    bool FreezeRotationZ() const { return freezeRotationZ; }
    void SetFreezeRotation(bool x, bool y, bool z);
    /// Fast bodies sweep their path so they cannot pass through thin colliders within a step.
    bool ContinuousCollision() const { return continuousCollision; }
    void SetContinuousCollision(bool on);

    /// World units per second.
    Vector3 Velocity() const;
    void SetVelocity(Vector3 v);
    /// Radians per second about each world axis.
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(Vector3 w);
    /// Changes the velocity at once by `delta`, whatever the mass.
    void AddVelocityChange(Vector3 delta);
    /// Changes the velocity at once by impulse / mass (N·s).
    void AddImpulse(Vector3 impulse);
    /// Applies a force (N) during the next fixed step.
    void AddForce(Vector3 force);
    /// True while enabled on an active object (the physics world simulates it).
    bool IsInPhysicsWorld() const { return binding != nullptr; }
    /// Stops it at the end of the next fixed step, where it then is, and leaves it out of the
    /// steps after (it costs them nothing) until it is moved, given a velocity or a force,
    /// changed, run into by a moving solid body, or woken. Its touches keep their state
    /// meanwhile. For objects kept idle for later use; bodies never fall asleep by themselves.
    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    static void Describe(Fields<Rigidbody>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    void SettingsChanged();

    float mass = 1;             ///< kg, > 0
    float drag = 0;             ///< 1/s, >= 0
    float angularDrag = 0.05f;  ///< 1/s, >= 0
    bool useGravity = true;
    bool isKinematic = false;
    bool freezeRotationX = false;
    bool freezeRotationY = false;
    bool freezeRotationZ = false;
    bool continuousCollision = true;
    Vector3 velocity;                              ///< kept while out of the physics world
    Vector3 angularVelocity;                       ///< kept while out of the physics world
    std::unique_ptr<detail::BodyBinding> binding;  ///< set while in the physics world
};

}  // namespace arena
