/*
 * Keeps a body's settings and velocities in plain fields and passes them on to a Bullet body while
 * a binding exists. Enabling adds the body to the physics world; disabling or destroying takes it
 * out. The settings setters store their field and then ask the world to refresh a bound body.
 * Velocities are read from Bullet while the body is simulated and from the fields otherwise.
 */
#include "engine/physics/rigidbody.h"

#include <algorithm>

#include "engine/physics/physics_world.h"
#include "engine/scene/ref_fields.h"

namespace arena {

void Rigidbody::Describe(Fields<Rigidbody>& f) {
    f("mass", &Rigidbody::mass)("drag", &Rigidbody::drag)("angularDrag", &Rigidbody::angularDrag);
    f("useGravity", &Rigidbody::useGravity)("isKinematic", &Rigidbody::isKinematic);
    f("freezeRotationX", &Rigidbody::freezeRotationX)("freezeRotationY", &Rigidbody::freezeRotationY);
    f("freezeRotationZ", &Rigidbody::freezeRotationZ);
    f("continuousCollision", &Rigidbody::continuousCollision);
}

ARENA_REGISTER(Rigidbody)

using detail::FromBt;
using detail::ToBt;

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    // The world may already be gone when the body is destroyed, so a null Existing() is skipped.
    if (binding)
        if (PhysicsWorld* w = PhysicsWorld::Existing()) w->RemoveBody(*this);
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Get().AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Existing()) w->RemoveBody(*this);
}

void Rigidbody::SettingsChanged() {
    // A set binding is taken to imply a world, hence no null check; unbound, just the field
    // changes.
    if (binding) PhysicsWorld::Existing()->RefreshBody(*this);
}

void Rigidbody::SetMass(float kg) {
    // Keeps the mass above zero: 0 or a negative value is stored as 0.0001.
    mass = std::max(kg, 1e-4f);
    SettingsChanged();
}

void Rigidbody::SetDrag(float perSecond) {
    drag = std::max(0.0f, perSecond);
    SettingsChanged();
}

void Rigidbody::SetAngularDrag(float perSecond) {
    angularDrag = std::max(0.0f, perSecond);
    SettingsChanged();
}

void Rigidbody::SetUseGravity(bool on) {
    if (useGravity == on) return;
    useGravity = on;
    SettingsChanged();
}

void Rigidbody::SetIsKinematic(bool on) {
    if (isKinematic == on) return;
    isKinematic = on;
    SettingsChanged();
}

void Rigidbody::SetFreezeRotation(bool x, bool y, bool z) {
    freezeRotationX = x;
    freezeRotationY = y;
    freezeRotationZ = z;
    SettingsChanged();
}

void Rigidbody::SetContinuousCollision(bool on) {
    continuousCollision = on;
    SettingsChanged();
}

Vector3 Rigidbody::Velocity() const {
    return binding && !isKinematic ? FromBt(binding->body->getLinearVelocity()) : velocity;
}

void Rigidbody::SetVelocity(Vector3 v) {
    // Stored before the early return, so a velocity given while unbound or kinematic is what
    // Velocity() then reports.
    velocity = v;
    if (!binding || isKinematic) return;
    // Setting a sleeping body's zero velocity again leaves it asleep.
    if (!(FromBt(binding->body->getLinearVelocity()) == v)) PhysicsWorld::Existing()->WakeBody(*this);
    binding->body->setLinearVelocity(ToBt(v));
}

Vector3 Rigidbody::AngularVelocity() const {
    return binding && !isKinematic ? FromBt(binding->body->getAngularVelocity()) : angularVelocity;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    angularVelocity = w;
    if (!binding || isKinematic) return;
    if (!(FromBt(binding->body->getAngularVelocity()) == w)) PhysicsWorld::Existing()->WakeBody(*this);
    binding->body->setAngularVelocity(ToBt(w));
}

void Rigidbody::AddVelocityChange(Vector3 delta) {
    SetVelocity(Velocity() + delta);
}

void Rigidbody::AddImpulse(Vector3 impulse) {
    // With mass 2, an impulse of 6 adds 3. The floor is repeated because Describe also exposes the
    // field, past SetMass's limit.
    AddVelocityChange(impulse / std::max(mass, 1e-4f));
}

void Rigidbody::AddForce(Vector3 force) {
    // Unlike a velocity, a force has no field to wait in: without a simulated body it is dropped.
    if (!binding || isKinematic) return;
    if (!(force == Vector3{})) PhysicsWorld::Existing()->WakeBody(*this);
    binding->body->applyCentralForce(ToBt(force));
}

void Rigidbody::Sleep() {
    if (binding) PhysicsWorld::Existing()->SleepBody(*this);
}

void Rigidbody::WakeUp() {
    if (binding) PhysicsWorld::Existing()->WakeBody(*this);
}

bool Rigidbody::IsSleeping() const {
    return binding && binding->sleeping;
}

}  // namespace arena
