#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace arena {

using detail::AbsScale;
using detail::BodyBinding;
using detail::ColliderBinding;
using detail::FromBt;
using detail::ObjectPose;
using detail::PoseVersion;
using detail::ShapeFrame;
using detail::ToBt;

std::unique_ptr<PhysicsWorld> PhysicsWorld::instance;

namespace {
int GroupOf(int layer) {
    return static_cast<int>(1u << layer);
}
int MaskOf(int layer) {
    return static_cast<int>(Physics::CollisionMask(layer));
}
}  // namespace

PhysicsWorld& PhysicsWorld::Get() {
    if (!instance) instance = std::make_unique<PhysicsWorld>();
    // Cheap and idempotent; also covers a frame loop reset while the world lived on.
    FrameLoop::AddSystem(instance.get());
    return *instance;
}

void PhysicsWorld::Drop() {
    if (!instance) return;
    FrameLoop::RemoveSystem(instance.get());
    instance.reset();
}

btDefaultCollisionConstructionInfo PhysicsWorld::PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    return info;
}

PhysicsWorld::PhysicsWorld() {
    ++placementVersion;
    world.setGravity(ToBt(Physics::Gravity()));
    // Static objects keep their bounds until we move them (UpdateStatic does it).
    world.setForceUpdateAllAabbs(false);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // Moving bounds are stretched half their size ahead, so walking characters and flying
    // volumes are re-inserted into the tree every few steps instead of every step (halves the
    // bounds update of the match benchmark, without widening pairs much).
    broadphase.m_prediction = 0.5f;
    // New pairs are found once per step, tree against tree, instead of by a walk of both trees
    // for each moving object that left its bounds: fast damage entities do that every step.
    broadphase.m_deferedcollide = true;
    shapePairs.RegisterWith(dispatcher);
    queryObject.setCollisionShape(&queryShape);
    layerMatrixVersion = Physics::layerMatrixVersion;
}

PhysicsWorld::~PhysicsWorld() {
    ++placementVersion;
    ++colliderSetVersion;
    // Components still in the world leave silently: their bindings must not outlive it.
    tracker.Clear();
    for (Collider* c : colliders) {
        if (c->binding->object) world.removeCollisionObject(c->binding->object.get());
        c->binding.reset();
    }
    for (Rigidbody* rb : bodies) {
        world.removeRigidBody(rb->binding->body.get());
        rb->binding.reset();
    }
}

// --- Broadphase filter --------------------------------------------------------------------

Rigidbody* PhysicsWorld::OwnerBody(const btCollisionObject* o) {
    switch (o->getUserIndex()) {
        case detail::kColliderObject:
            return static_cast<const ColliderBinding*>(o->getUserPointer())->body;
        case detail::kBodyObject:
            return static_cast<const BodyBinding*>(o->getUserPointer())->rigidbody;
        default:
            return nullptr;
    }
}

bool PhysicsWorld::LayerFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    Rigidbody* ra = OwnerBody(a);
    Rigidbody* rb = OwnerBody(b);
    if (ra && ra == rb) return false;  // parts of one body
    if (!a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject()) return true;
    // Neither is simulated: only a trigger meeting something that moves with a (kinematic) body.
    bool trigger = !a->hasContactResponse() || !b->hasContactResponse();
    return trigger && (ra || rb);
}

void PhysicsWorld::AddToBullet(btCollisionObject& o, int layer) {
    if (auto* body = btRigidBody::upcast(&o))
        world.addRigidBody(body, GroupOf(layer), MaskOf(layer));
    else
        world.addCollisionObject(&o, GroupOf(layer), MaskOf(layer));
}

void PhysicsWorld::RemoveFromBullet(btCollisionObject& o) {
    if (!o.getBroadphaseHandle()) return;
    if (auto* body = btRigidBody::upcast(&o))
        world.removeRigidBody(body);
    else
        world.removeCollisionObject(&o);
}

void PhysicsWorld::RefilterAll() {
    layerMatrixVersion = Physics::layerMatrixVersion;
    // Re-inserting drops the pairs (and manifolds) that the new matrix forbids.
    for (Collider* c : colliders) {
        ColliderBinding& b = *c->binding;
        if (!b.object) continue;
        RemoveFromBullet(*b.object);
        AddToBullet(*b.object, b.layer);
    }
    for (Rigidbody* rb : bodies) {
        BodyBinding& b = *rb->binding;
        RemoveFromBullet(*b.body);
        AddToBullet(*b.body, b.layer);
        if (rb->UseGravity() && !b.kinematic) b.body->setGravity(world.getGravity());
    }
}

void PhysicsWorld::ApplyGravity() {
    world.setGravity(ToBt(Physics::Gravity()));
    for (Rigidbody* rb : bodies)
        if (rb->UseGravity() && !rb->binding->kinematic) rb->binding->body->setGravity(world.getGravity());
}

// --- Colliders ----------------------------------------------------------------------------

void PhysicsWorld::AddCollider(Collider& c) {
    assert(!c.binding && "collider added twice");
    ++colliderSetVersion;
    c.binding = std::make_unique<ColliderBinding>();
    c.binding->collider = &c;
    c.binding->listIndex = colliders.size();
    colliders.push_back(&c);
    BuildShape(c);
    AttachCollider(c);
}

void PhysicsWorld::RemoveCollider(Collider& c, bool silent) {
    if (!c.binding) return;
    tracker.EndPairsOf(c, silent);
    DetachCollider(c);
    size_t i = c.binding->listIndex;
    colliders[i] = colliders.back();
    colliders[i]->binding->listIndex = i;
    colliders.pop_back();
    c.binding.reset();
    ++colliderSetVersion;
    tracker.FlushExitsIfIdle();
}

void PhysicsWorld::RefreshCollider(Collider& c) {
    ++placementVersion;
    if (!c.binding) return;
    // A pair cannot turn from trigger to contact: it ends and starts again at the next step.
    if (c.IsTrigger() != c.binding->trigger) tracker.EndPairsOf(c, false);
    DetachCollider(c);
    BuildShape(c);
    AttachCollider(c);
    tracker.FlushExitsIfIdle();
}

void PhysicsWorld::BuildShape(Collider& c) {
    ColliderBinding& b = *c.binding;
    const ColliderShape s = c.Shape();
    const Vector3 scale = AbsScale(c.GetTransform());
    constexpr float kMin = 1e-4f;
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            Vector3 half = Vector3::Scale(s.halfExtents, scale);
            half = {std::max(half.x, kMin), std::max(half.y, kMin), std::max(half.z, kMin)};
            float smallest = std::min({half.x, half.y, half.z});
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            // The margin lies inside the box; thin boxes need a thinner one.
            box->setMargin(std::min(0.04f, smallest * 0.25f));
            b.innerRadius = smallest;
            b.shape = std::move(box);
            break;
        }
        case ColliderShape::Kind::Sphere: {
            float r = std::max(kMin, s.radius * std::max({scale.x, scale.y, scale.z}));
            b.innerRadius = r;
            b.shape = std::make_unique<btSphereShape>(r);
            break;
        }
        case ColliderShape::Kind::Capsule: {
            int axis = std::clamp(s.axis, 0, 2);
            float along = axis == 0 ? scale.x : axis == 1 ? scale.y : scale.z;
            float across = axis == 0   ? std::max(scale.y, scale.z)
                           : axis == 1 ? std::max(scale.x, scale.z)
                                       : std::max(scale.x, scale.y);
            float r = std::max(kMin, s.radius * across);
            float cylinder = std::max(0.0f, s.height * along - 2 * r);
            b.innerRadius = r;
            if (axis == 0)
                b.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
            else if (axis == 2)
                b.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
            else
                b.shape = std::make_unique<btCapsuleShape>(r, cylinder);
            break;
        }
    }
    b.builtScale = scale;
    b.trigger = c.IsTrigger();
}

Rigidbody* PhysicsWorld::FindBodyFor(const Collider& c) const {
    for (const Transform* t = &c.GetTransform(); t; t = t->Parent())
        for (const auto& comp : t->Object().Components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->binding) return rb;
    return nullptr;
}

/// True when the nearest rigid body above `c` is enabled on an active object but not in the world
/// yet: the collider came first in an activation and the body's OnEnable follows in it.
static bool BodyComing(const Collider& c) {
    for (const Transform* t = &c.GetTransform(); t; t = t->Parent())
        for (const auto& comp : t->Object().Components())
            if (auto* rb = dynamic_cast<const Rigidbody*>(comp.get()))
                if (rb->IsActiveAndEnabled()) return !rb->IsInPhysicsWorld();
    return false;
}

void PhysicsWorld::AttachCollider(Collider& c, bool mayWait) {
    ++placementVersion;
    ColliderBinding& b = *c.binding;
    b.parent = c.GetTransform().Parent();
    if (mayWait && BodyComing(c)) {
        // Made static now, it would enter Bullet and leave it again at once (each costs a pass
        // over the broadphase pairs). The body takes it in (ResolveSubtree); should it not come,
        // the next step makes it static.
        b.pending = true;
        return;
    }
    b.pending = false;
    if (Rigidbody* rb = FindBodyFor(c)) {
        b.body = rb;
        auto& list = rb->binding->colliders;
        auto at = std::lower_bound(list.begin(), list.end(), &c, [](const Collider* x, const Collider* y) {
            return x->CreationOrder() < y->CreationOrder();
        });
        list.insert(at, &c);
        RebuildBody(*rb);
    } else {
        MakeStatic(c);
    }
}

void PhysicsWorld::DetachCollider(Collider& c) {
    ++placementVersion;
    ColliderBinding& b = *c.binding;
    if (b.object) {
        RemoveFromBullet(*b.object);
        b.object.reset();
    }
    if (Rigidbody* rb = b.body) {
        auto& list = rb->binding->colliders;
        list.erase(std::remove(list.begin(), list.end(), &c), list.end());
        b.body = nullptr;
        b.inBodyShape = false;
        RebuildBody(*rb);  // before the shape goes: the body may still point at it
    }
}

void PhysicsWorld::MakeStatic(Collider& c) {
    ColliderBinding& b = *c.binding;
    const Transform& t = c.GetTransform();
    b.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *b.object;
    o.setCollisionShape(b.shape.get());
    o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                        (b.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    o.setUserIndex(detail::kColliderObject);
    o.setUserPointer(&b);
    // Not "active": the world then leaves its bounds alone, and the broadphase keeps it in its
    // static tree. Moving it goes through PushPoses.
    o.forceActivationState(ISLAND_SLEEPING);
    o.setWorldTransform(ObjectPose(t) * ShapeFrame(c));
    b.poseVersion = PoseVersion(t);
    b.layer = c.Object().Layer();
    AddToBullet(o, b.layer);
}

// --- Bodies -------------------------------------------------------------------------------

void PhysicsWorld::AddBody(Rigidbody& rb) {
    ++placementVersion;
    assert(!rb.binding && "rigid body added twice");
    rb.binding = std::make_unique<BodyBinding>();
    BodyBinding& b = *rb.binding;
    b.rigidbody = &rb;
    b.listIndex = bodies.size();
    bodies.push_back(&rb);
    btRigidBody::btRigidBodyConstructionInfo info(std::max(rb.mass, 1e-4f), nullptr, &emptyShape);
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserIndex(detail::kBodyObject);
    b.body->setUserPointer(&b);
    b.kinematic = rb.isKinematic;
    if (!rb.isKinematic) {
        b.body->setLinearVelocity(ToBt(rb.velocity));
        b.body->setAngularVelocity(ToBt(rb.angularVelocity));
    }
    // Colliders found under it rebuild it as they attach; a body without any is built here.
    if (!ResolveSubtree(rb)) RebuildBody(rb);
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    ++placementVersion;
    if (!rb.binding) return;
    BodyBinding& b = *rb.binding;
    if (!b.kinematic) {
        rb.velocity = FromBt(b.body->getLinearVelocity());
        rb.angularVelocity = FromBt(b.body->getAngularVelocity());
    }
    RemoveFromBullet(*b.body);
    std::vector<Collider*> attached = std::move(b.colliders);
    for (Collider* c : attached) {
        ColliderBinding& cb = *c->binding;
        if (cb.object) {
            RemoveFromBullet(*cb.object);
            cb.object.reset();
        }
        cb.body = nullptr;
        cb.inBodyShape = false;
    }
    size_t i = b.listIndex;
    bodies[i] = bodies.back();
    bodies[i]->binding->listIndex = i;
    bodies.pop_back();
    rb.binding.reset();
    // The colliders stay: they move with a body further up, or become static.
    for (Collider* c : attached) AttachCollider(*c, false);
}

void PhysicsWorld::RefreshBody(Rigidbody& rb) {
    if (rb.binding) RebuildBody(rb);
}

bool PhysicsWorld::ResolveSubtree(Rigidbody& rb) {
    // The subtree's own colliders, not every collider in the world: a launch adds bodies often.
    std::vector<Collider*> found;
    std::vector<const Transform*> open{&rb.GetTransform()};
    while (!open.empty()) {
        const Transform* t = open.back();
        open.pop_back();
        for (const auto& comp : t->Object().Components())
            if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->binding) found.push_back(c);
        for (const Transform* child : t->Children()) open.push_back(child);
    }
    bool rebuilt = false;
    for (Collider* c : found) {
        if (FindBodyFor(*c) == c->binding->body && !c->binding->pending) continue;
        DetachCollider(*c);
        AttachCollider(*c);
        rebuilt = rebuilt || c->binding->body == &rb;
    }
    return rebuilt;
}

void PhysicsWorld::RebuildBody(Rigidbody& rb) {
    ++placementVersion;
    BodyBinding& b = *rb.binding;
    btRigidBody& body = *b.body;
    RemoveFromBullet(body);
    const Transform& t = rb.GetTransform();
    const btTransform objectPose = ObjectPose(t);
    const btTransform toObject = objectPose.inverse();
    const uint64_t version = PoseVersion(t);

    bool anySolid = false;
    for (Collider* c : b.colliders) {
        ColliderBinding& cb = *c->binding;
        if (cb.object) {
            RemoveFromBullet(*cb.object);
            cb.object.reset();
        }
        anySolid = anySolid || !cb.trigger;
        bool own = &c->Object() == &rb.Object();
        cb.localFrame = own ? ShapeFrame(*c) : toObject * ObjectPose(c->GetTransform()) * ShapeFrame(*c);
        cb.poseVersion = own ? 0 : PoseVersion(c->GetTransform()) - version;
    }
    // Solid colliders make the body's shape; triggers do when there is nothing solid.
    b.shapeColliders.clear();
    for (Collider* c : b.colliders) {
        ColliderBinding& cb = *c->binding;
        cb.inBodyShape = !anySolid || !cb.trigger;
        if (cb.inBodyShape) b.shapeColliders.push_back(c);
    }
    std::unique_ptr<btCompoundShape> compound;
    btCollisionShape* shape = &emptyShape;
    b.centerOffset = btTransform::getIdentity();
    if (b.shapeColliders.size() == 1 && &b.shapeColliders[0]->Object() == &rb.Object()) {
        // One collider on the body's own object: use its shape directly (convex, so CCD works);
        // the body's frame sits at the collider's centre.
        ColliderBinding& cb = *b.shapeColliders[0]->binding;
        shape = cb.shape.get();
        b.centerOffset = cb.localFrame;
    } else if (!b.shapeColliders.empty()) {
        compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.shapeColliders.size()));
        for (Collider* c : b.shapeColliders)
            compound->addChildShape(c->binding->localFrame, c->binding->shape.get());
        shape = compound.get();
    }
    body.setCollisionShape(shape);
    b.compound = std::move(compound);
    const btTransform pose = objectPose * b.centerOffset;
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    b.poseVersion = version;
    b.parent = t.Parent();
    b.layer = rb.Object().Layer();
    ConfigureBody(rb);
    AddToBullet(body, b.layer);
    if (rb.useGravity && !b.kinematic)
        body.setGravity(world.getGravity());
    else
        body.setGravity(btVector3(0, 0, 0));

    for (Collider* c : b.colliders) {
        ColliderBinding& cb = *c->binding;
        if (cb.inBodyShape) continue;
        cb.object = std::make_unique<btCollisionObject>();
        btCollisionObject& o = *cb.object;
        o.setCollisionShape(cb.shape.get());
        o.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                            btCollisionObject::CF_NO_CONTACT_RESPONSE);
        o.setUserIndex(detail::kColliderObject);
        o.setUserPointer(&cb);
        o.forceActivationState(DISABLE_DEACTIVATION);
        o.setWorldTransform(objectPose * cb.localFrame);
        cb.layer = b.layer;
        AddToBullet(o, b.layer);
    }
}

void PhysicsWorld::ConfigureBody(Rigidbody& rb) {
    BodyBinding& b = *rb.binding;
    btRigidBody& body = *b.body;
    const bool kinematic = rb.isKinematic;
    if (b.kinematic != kinematic) {
        // Kinematic bodies keep the velocity game code set; Bullet's own is derived from motion.
        if (kinematic) {
            rb.velocity = FromBt(body.getLinearVelocity());
            rb.angularVelocity = FromBt(body.getAngularVelocity());
        } else {
            body.setLinearVelocity(ToBt(rb.velocity));
            body.setAngularVelocity(ToBt(rb.angularVelocity));
        }
        b.kinematic = kinematic;
    }
    bool solid = false;
    for (Collider* c : b.shapeColliders) solid = solid || !c->binding->trigger;
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE |
                  btCollisionObject::CF_STATIC_OBJECT);
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (!solid) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body.setCollisionFlags(flags);

    const float mass = std::max(rb.mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (kinematic) {
        body.setMassProps(0, inertia);
    } else {
        inertia.setValue(mass * 0.1f, mass * 0.1f, mass * 0.1f);  // a shapeless body
        btCollisionShape* shape = body.getCollisionShape();
        if (shape != &emptyShape) shape->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
    }
    body.updateInertiaTensor();
    // Drag d per second: v(t) = v0 e^(-d t); Bullet damps by (1 - damping)^dt.
    body.setDamping(1 - std::exp(-std::max(0.0f, rb.drag)), 1 - std::exp(-std::max(0.0f, rb.angularDrag)));
    body.setAngularFactor(
        btVector3(rb.freezeRotationX ? 0 : 1, rb.freezeRotationY ? 0 : 1, rb.freezeRotationZ ? 0 : 1));
    int bodyFlags = body.getFlags() | BT_DISABLE_WORLD_GRAVITY;
    if (rb.useGravity) bodyFlags &= ~BT_DISABLE_WORLD_GRAVITY;
    // The gyroscopic term is zero for an even inertia (spheres, shapeless bodies: damage
    // entities), and one of the dearer parts of the solver's set-up for each body.
    if (inertia.x() == inertia.y() && inertia.y() == inertia.z())
        bodyFlags &= ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    else
        bodyFlags |= BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    body.setFlags(bodyFlags);
    // A body moving more than its inner radius in a step sweeps a smaller sphere along its path.
    // Bullet's sweep ignores surfaces already within 0.02 at the start of the step and never
    // stops triggers there, so triggers get our own sweep (SweepFastTriggers).
    float ccd = 0;
    if (rb.continuousCollision && !kinematic && !b.compound && b.shapeColliders.size() == 1)
        ccd = b.shapeColliders[0]->binding->innerRadius;
    b.triggerSweepRadius = solid ? 0 : ccd;
    body.setCcdMotionThreshold(solid ? ccd : 0);
    body.setCcdSweptSphereRadius(ccd * 0.5f);
    // Bodies never fall asleep by themselves: every touching pair raises stay with a fresh
    // impulse each step. Only Rigidbody::Sleep puts one to sleep; a change wakes it.
    b.sleeping = false;
    body.forceActivationState(DISABLE_DEACTIVATION);
}

void PhysicsWorld::SleepBody(Rigidbody& rb) {
    if (BodyBinding* b = rb.binding.get(); b && !b->sleeping) b->sleepAfterStep = true;
}

void PhysicsWorld::WakeBody(Rigidbody& rb) {
    BodyBinding* b = rb.binding.get();
    if (!b) return;
    b->sleepAfterStep = false;
    if (!b->sleeping) return;
    b->sleeping = false;
    SetActivation(*b, DISABLE_DEACTIVATION);
    b->body->setDeactivationTime(0);
    // Its bounds are refreshed with every moving body's from now on.
    aabbsDirty = true;
}

void PhysicsWorld::FallAsleep(BodyBinding& b) {
    b.sleepAfterStep = false;
    b.sleeping = true;
    btRigidBody& body = *b.body;
    // Bullet wakes a sleeping body whose deactivation time is 0 at its next step.
    body.setDeactivationTime(1);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.clearForces();
    SetActivation(b, ISLAND_SLEEPING);
    // Bullet no longer refreshes its bounds; they must be where the step left it.
    world.updateSingleAabb(&body);
    for (Collider* c : b.colliders)
        if (btCollisionObject* o = c->binding->object.get()) world.updateSingleAabb(o);
}

void PhysicsWorld::SetActivation(BodyBinding& b, int state) {
    b.body->forceActivationState(state);
    for (Collider* c : b.colliders)
        if (btCollisionObject* o = c->binding->object.get()) o->forceActivationState(state);
}

bool PhysicsWorld::OwnScaleChanged(BodyBinding& b, Rigidbody& rb) {
    const Vector3 scale = AbsScale(rb.GetTransform());
    std::vector<Collider*> changed;
    for (Collider* c : b.colliders)
        if (&c->Object() == &rb.Object() && !(c->binding->builtScale == scale)) changed.push_back(c);
    for (Collider* c : changed) RefreshCollider(*c);
    return !changed.empty();
}

void PhysicsWorld::PlaceFollowers(BodyBinding& b, const btTransform& objectPose) {
    for (Collider* c : b.colliders) {
        ColliderBinding& cb = *c->binding;
        if (cb.object) cb.object->setWorldTransform(objectPose * cb.localFrame);
    }
}

}  // namespace arena
