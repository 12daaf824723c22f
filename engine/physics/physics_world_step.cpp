// PhysicsWorld's fixed step (poses in and out, the sweep of fast triggers) and its queries.
#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_object.h"

namespace arena {

using detail::AbsScale;
using detail::BodyBinding;
using detail::ColliderBinding;
using detail::FromBt;
using detail::ObjectPose;
using detail::PoseVersion;
using detail::ShapeFrame;
using detail::ToBt;

// --- The step -----------------------------------------------------------------------------

void PhysicsWorld::PushPoses() {
    ++placementVersion;
    if (layerMatrixVersion != Physics::layerMatrixVersion) RefilterAll();
    for (size_t i = 0; i < bodies.size(); ++i) {
        Rigidbody& rb = *bodies[i];
        BodyBinding& b = *rb.binding;
        const Transform& t = rb.GetTransform();
        if (rb.Object().Layer() != b.layer || t.Parent() != b.parent) {
            RebuildBody(rb);
            continue;
        }
        const uint64_t v = PoseVersion(t);
        if (v == b.poseVersion) continue;
        if (b.sleeping) WakeBody(rb);          // moved by game code
        if (OwnScaleChanged(b, rb)) continue;  // rebuilt at the new pose
        const btTransform objectPose = ObjectPose(t);
        const btTransform pose = objectPose * b.centerOffset;
        b.body->setWorldTransform(pose);
        // A kinematic body keeps its previous pose there: Bullet derives its velocity from both.
        if (!b.kinematic) b.body->setInterpolationWorldTransform(pose);
        b.poseVersion = v;
        PlaceFollowers(b, objectPose);
    }
    for (size_t i = 0; i < colliders.size(); ++i) {
        Collider& c = *colliders[i];
        ColliderBinding& b = *c.binding;
        const Transform& t = c.GetTransform();
        if (t.Parent() != b.parent || b.pending) {
            // A pending collider's body never came (destroyed or disabled before its turn).
            DetachCollider(c);
            AttachCollider(c, false);
            continue;
        }
        if (Rigidbody* rb = b.body) {
            // Colliders on the body's own object move with it (their scale is checked above).
            if (&c.Object() != &rb->Object() &&
                PoseVersion(t) - PoseVersion(rb->GetTransform()) != b.poseVersion) {
                if (!(AbsScale(t) == b.builtScale))
                    RefreshCollider(c);
                else
                    RebuildBody(*rb);
            }
            continue;
        }
        if (c.Object().Layer() != b.layer) {
            b.layer = c.Object().Layer();
            RemoveFromBullet(*b.object);
            AddToBullet(*b.object, b.layer);
        }
        const uint64_t v = PoseVersion(t);
        if (v == b.poseVersion) continue;
        if (!(AbsScale(t) == b.builtScale)) {
            RefreshCollider(c);
            continue;
        }
        b.object->setWorldTransform(ObjectPose(t) * ShapeFrame(c));
        world.updateSingleAabb(b.object.get());
        b.poseVersion = v;
    }
}

void PhysicsWorld::PullPoses() {
    ++placementVersion;
    for (Rigidbody* rb : bodies) {
        BodyBinding& b = *rb->binding;
        if (b.sleeping) {
            // Bullet wakes a sleeping body that something moving ran into.
            if (!b.body->isActive()) continue;
            WakeBody(*rb);
        }
        if (b.sleepAfterStep) FallAsleep(b);
        if (b.kinematic) continue;
        const btTransform objectPose = b.body->getWorldTransform() * b.centerOffset.inverse();
        Transform& t = rb->GetTransform();
        t.SetPositionAndRotation(FromBt(objectPose.getOrigin()), FromBt(objectPose.getRotation()));
        b.poseVersion = PoseVersion(t);
        PlaceFollowers(b, objectPose);
    }
}

void PhysicsWorld::SyncTransforms() {
    PushPoses();
    aabbsDirty = true;
}

void PhysicsWorld::PhysicsStep(float fixedDeltaTime) {
    ++placementVersion;
    const auto started = std::chrono::steady_clock::now();
    PushPoses();
    fastTriggers.clear();
    for (Rigidbody* rb : bodies) {
        BodyBinding& b = *rb->binding;
        if (b.triggerSweepRadius > 0 &&
            b.body->getLinearVelocity().length() * fixedDeltaTime > b.triggerSweepRadius) {
            b.fastTriggerSlot = static_cast<int>(fastTriggers.size());
            fastTriggers.push_back({rb, b.body->getWorldTransform().getOrigin()});
        }
    }
    // One step of exactly the fixed step: maxSubSteps 0 makes Bullet take the time step as given.
    world.stepSimulation(fixedDeltaTime, 0);
    aabbsDirty = true;
    SweepFastTriggers();
    for (const FastTrigger& f : fastTriggers) f.rigidbody->binding->fastTriggerSlot = -1;
    PullPoses();
    FindFastTriggerTouches();
    tracker.Update(*this, dispatcher, fastTriggerTouches);
    stepTime += std::chrono::steady_clock::now() - started;
}

void PhysicsWorld::FindStartTouches() {
    startTouches.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btCollisionObject* objects[2] = {m->getBody0(), m->getBody1()};
        for (int side = 0; side < 2; ++side) {
            if (objects[side]->getUserIndex() != detail::kBodyObject) continue;
            const int slot = static_cast<const BodyBinding*>(objects[side]->getUserPointer())->fastTriggerSlot;
            if (slot < 0 || !objects[1 - side]->hasContactResponse()) continue;
            // The deepest point stands for the pair, as the closest points of a sweep would.
            const btManifoldPoint* deepest = &m->getContactPoint(0);
            for (int j = 1; j < m->getNumContacts(); ++j)
                if (m->getContactPoint(j).getDistance() < deepest->getDistance()) deepest = &m->getContactPoint(j);
            if (deepest->getDistance() > detail::kTouchDistance) continue;
            const Collider* other =
                ColliderAt(objects[1 - side], side == 0 ? deepest->m_index1 : deepest->m_index0);
            if (!other) continue;
            const FastTrigger& f = fastTriggers[static_cast<size_t>(slot)];
            const btVector3 path = f.rigidbody->binding->body->getWorldTransform().getOrigin() - f.start;
            // m_normalWorldOnB points from body 1 towards body 0: out of the other side for side 0.
            const btVector3 out = side == 0 ? deepest->m_normalWorldOnB : -deepest->m_normalWorldOnB;
            // With its centre inside the other shape (a projectile launched inside its attacker)
            // the normal only says which way out is shortest, not where it goes: it is on its way
            // out, not into it. The touch is reported from the manifold either way.
            const bool centreInside = -deepest->getDistance() > f.rigidbody->binding->triggerSweepRadius;
            startTouches.push_back({slot, other, !centreInside && path.dot(out) < -SIMD_EPSILON});
        }
    }
    std::sort(startTouches.begin(), startTouches.end(), [](const StartTouch& x, const StartTouch& y) {
        return x.slot < y.slot;
    });
}

const PhysicsWorld::StartTouch* PhysicsWorld::FindStartTouch(int slot, const Collider& other) const {
    auto it = std::lower_bound(startTouches.begin(), startTouches.end(), slot,
                               [](const StartTouch& t, int s) { return t.slot < s; });
    for (; it != startTouches.end() && it->slot == slot; ++it)
        if (it->other == &other) return &*it;
    return nullptr;
}

void PhysicsWorld::SweepFastTriggers() {
    if (fastTriggers.empty()) return;
    // Bullet finds the step's touches before it moves the bodies, so its manifolds tell what each
    // fast trigger touched where the step started, and whether it moved into it or away.
    FindStartTouches();
    world.updateAabbs();
    aabbsDirty = false;
    CollectMoving();
    for (const FastTrigger& f : fastTriggers) {
        BodyBinding& b = *f.rigidbody->binding;
        btRigidBody& body = *b.body;
        Collider* self = b.shapeColliders[0];
        const int slot = b.fastTriggerSlot;
        const btVector3 end = body.getWorldTransform().getOrigin();
        // The first solid surface on the way that it was not already touching in the last step
        // stops it there, a few millimetres in, so that the touch is reported while it is at the
        // surface. One it touched where this step started stops it at the start if it moved into
        // it, and not at all if it moved away: what the sweep's own test would find, by a deep
        // penetration test (a projectile starting inside its attacker: two round shapes) that is
        // the dearest part of the sweep.
        bool stoppedAtStart = false;
        auto it = std::lower_bound(startTouches.begin(), startTouches.end(), slot,
                                   [](const StartTouch& t, int s) { return t.slot < s; });
        for (; it != startTouches.end() && it->slot == slot && !stoppedAtStart; ++it)
            stoppedAtStart = it->movedInto && !tracker.Touching(*self, *it->other);
        struct Callback final : btCollisionWorld::ClosestConvexResultCallback {
            Callback(const btVector3& from, const btVector3& to) : ClosestConvexResultCallback(from, to) {}
            PhysicsWorld* physics;
            btRigidBody* me;
            Collider* self;
            int slot;
            bool Skipped(const Collider& other) const {
                return physics->tracker.Touching(*self, other) || physics->FindStartTouch(slot, other);
            }
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                // Only solid surfaces stop it. What would be dropped is dropped before its test.
                const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (other == me || !other->hasContactResponse() ||
                    !physics->filter.needBroadphaseCollision(me->getBroadphaseHandle(), proxy))
                    return false;
                // A compound's child is known only per hit; a single collider is known now.
                const Collider* whole = physics->ColliderAt(other, -1);
                return !whole || !Skipped(*whole);
            }
            btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
                const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
                Collider* other = physics->ColliderAt(r.m_hitCollisionObject, child);
                if (!other || Skipped(*other)) return 1;
                return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
            }
        } callback(f.start, end);
        if (stoppedAtStart) {
            callback.m_closestHitFraction = 0;
        } else {
            callback.physics = this;
            callback.me = &body;
            callback.self = self;
            callback.slot = slot;
            btSphereShape sphere(b.triggerSweepRadius);
            const btTransform from(btQuaternion::getIdentity(), f.start), to(btQuaternion::getIdentity(), end);
            SweepSphere(sphere, from, to, callback);
            if (!callback.hasHit()) continue;
        }
        const btVector3 path = end - f.start;
        const btScalar length = path.length();
        const btScalar along = std::min(length, callback.m_closestHitFraction * length + 0.005f);
        btTransform pose = body.getWorldTransform();
        pose.setOrigin(f.start + path * (along / length));
        body.setWorldTransform(pose);
        body.setInterpolationWorldTransform(pose);
    }
}

void PhysicsWorld::MovingList::Add(btBroadphaseProxy* p) {
    const float minX = p->m_aabbMin.x();
    if (!(minX <= p->m_aabbMax.x())) return;  // bounds without extent (NaN) meet nothing
    items.push_back({minX, p});
    widest = std::max(widest, p->m_aabbMax.x() - minX);
}

void PhysicsWorld::MovingList::Sort() {
    std::sort(items.begin(), items.end(),
              [](const MovingProxy& a, const MovingProxy& b) { return a.minX < b.minX; });
}

template <class F>
void PhysicsWorld::MovingList::ForEachMeeting(const btVector3& min, const btVector3& max, F&& f) const {
    // Whatever meets [min, max] starts at most `widest` before min along x (a little slack for
    // the rounding of the widths).
    const float from = min.x() - widest * 1.0001f - 1e-3f;
    auto it = std::lower_bound(items.begin(), items.end(), from,
                               [](const MovingProxy& m, float x) { return m.minX < x; });
    for (; it != items.end() && it->minX <= max.x(); ++it) {
        btBroadphaseProxy* p = it->proxy;
        if (TestAabbAgainstAabb2(min, max, p->m_aabbMin, p->m_aabbMax) && !f(p)) return;
    }
}

void PhysicsWorld::CollectMoving() {
    // Only solid surfaces stop a sweep, and the moving part of the broadphase is mostly
    // triggers (damage entities); the end-of-step touches need them all.
    movingSolids.Clear();
    movingAll.Clear();
    for (int stage = 0; stage < btDbvtBroadphase::STAGECOUNT; ++stage)
        for (btDbvtProxy* p = broadphase.m_stageRoots[stage]; p; p = p->links[1]) {
            movingAll.Add(p);
            if (static_cast<btCollisionObject*>(p->m_clientObject)->hasContactResponse()) movingSolids.Add(p);
        }
    movingSolids.Sort();
    movingAll.Sort();
}

void PhysicsWorld::SweepSphere(const btSphereShape& sphere, const btTransform& from, const btTransform& to,
                               btCollisionWorld::ConvexResultCallback& callback) {
    btVector3 shapeMin, shapeMax;
    sphere.getAabb(btTransform::getIdentity(), shapeMin, shapeMax);
    const btVector3 start = from.getOrigin(), end = to.getOrigin();
    btVector3 pathMin = start, pathMax = start;
    pathMin.setMin(end);
    pathMax.setMax(end);
    pathMin += shapeMin;
    pathMax += shapeMax;
    const btVector3 path = end - start;
    const btScalar length = path.length();
    const btVector3 dir = path.fuzzyZero() ? btVector3(0, 0, 0) : path / length;
    btVector3 inverse;
    unsigned int signs[3];
    for (int i = 0; i < 3; ++i) {
        inverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
        signs[i] = inverse[i] < 0;
    }
    movingSolids.ForEachMeeting(pathMin, pathMax, [&](btBroadphaseProxy* proxy) {
        if (callback.m_closestHitFraction == 0) return false;
        if (!dir.isZero()) {
            // The centre's path through the bounds grown by the sphere (and a little more than
            // the sweep's tolerance): it misses them, or meets them no sooner than its closest
            // hit yet, and then cannot hit what is inside them sooner either.
            const btVector3 slack(0.01f, 0.01f, 0.01f);
            const btVector3 bounds[2] = {proxy->m_aabbMin - shapeMax - slack,
                                         proxy->m_aabbMax - shapeMin + slack};
            btScalar entry = 0;
            if (!btRayAabb2(start, inverse, signs, bounds, entry, 0, length) ||
                entry > callback.m_closestHitFraction * length)
                return true;
        }
        if (!callback.needsCollision(proxy)) return true;
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        btCollisionWorld::objectQuerySingle(&sphere, from, to, o, o->getCollisionShape(), o->getWorldTransform(),
                                            callback, 0);
        return true;
    });
    if (callback.m_closestHitFraction == 0) return;
    // What does not move (walls, blocks) stays in the broadphase's tree, walked along the path.
    struct Walk final : btDbvt::ICollide {
        const btSphereShape* sphere;
        const btTransform* from;
        const btTransform* to;
        btCollisionWorld::ConvexResultCallback* callback;
        void Process(const btDbvtNode* leaf) override {
            auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (callback->m_closestHitFraction == 0 || !callback->needsCollision(o->getBroadphaseHandle())) return;
            btCollisionWorld::objectQuerySingle(sphere, *from, *to, o, o->getCollisionShape(), o->getWorldTransform(),
                                                *callback, 0);
        }
    } walk;
    walk.sphere = &sphere;
    walk.from = &from;
    walk.to = &to;
    walk.callback = &callback;
    broadphase.m_sets[1].rayTestInternal(broadphase.m_sets[1].m_root, start, end, inverse, signs, dir.dot(path),
                                         shapeMin, shapeMax, sweepStack, walk);
}

void PhysicsWorld::FindFastTriggerTouches() {
    fastTriggerTouches.clear();
    if (fastTriggers.empty()) return;
    // Manifolds hold the touches found before the step moved the bodies: a fast trigger stopped
    // at a wall would only see it at the next step, which carries it on through. So fast
    // triggers also report what they touch where this step left them: Bullet's closest-point
    // test against each object whose bounds meet theirs, the moving ones from the sweep's list
    // and the fixed ones from the broadphase's tree (with one stack for every walk).
    struct TouchResult final : btManifoldResult {
        TouchResult(PhysicsWorld& physics, const btCollisionObjectWrapper* a,
                    const btCollisionObjectWrapper* b)
            : btManifoldResult(a, b), physics(physics) {}
        PhysicsWorld& physics;
        void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
            if (depth > detail::kTouchDistance) return;
            // Each side with its own shape identifiers, whichever the algorithm took first.
            Collider* a = physics.ColliderAt(m_body0Wrap->getCollisionObject(), m_index0);
            Collider* b = physics.ColliderAt(m_body1Wrap->getCollisionObject(), m_index1);
            if (a && b && a != b) physics.fastTriggerTouches.emplace_back(a, b);
        }
    };
    struct Touches final : btDbvt::ICollide {
        PhysicsWorld* physics;
        btRigidBody* me;
        void Test(btBroadphaseProxy* proxy) {
            auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (other == me || !physics->filter.needBroadphaseCollision(me->getBroadphaseHandle(), proxy))
                return;
            const btCollisionObjectWrapper w0(nullptr, me->getCollisionShape(), me, me->getWorldTransform(),
                                              -1, -1);
            const btCollisionObjectWrapper w1(nullptr, other->getCollisionShape(), other,
                                              other->getWorldTransform(), -1, -1);
            btCollisionDispatcher& dispatcher = physics->dispatcher;
            btCollisionAlgorithm* algorithm =
                dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
            if (!algorithm) return;
            TouchResult result(*physics, &w0, &w1);
            result.m_closestPointDistanceThreshold = detail::kTouchDistance;
            algorithm->processCollision(&w0, &w1, physics->world.getDispatchInfo(), &result);
            algorithm->~btCollisionAlgorithm();
            dispatcher.freeCollisionAlgorithm(algorithm);
        }
        void Process(const btDbvtNode* leaf) override { Test(static_cast<btBroadphaseProxy*>(leaf->data)); }
    } touches;
    touches.physics = this;
    if (aabbsDirty) {
        world.updateAabbs();
        aabbsDirty = false;
    }
    for (const FastTrigger& f : fastTriggers) {
        btRigidBody& body = *f.rigidbody->binding->body;
        touches.me = &body;
        btVector3 min, max;
        body.getCollisionShape()->getAabb(body.getWorldTransform(), min, max);
        movingAll.ForEachMeeting(min, max, [&](btBroadphaseProxy* p) {
            touches.Test(p);
            return true;
        });
        broadphase.m_sets[1].collideTVNoStackAlloc(broadphase.m_sets[1].m_root,
                                                   btDbvtVolume::FromMM(min, max), touchStack, touches);
    }
}

// --- Queries ------------------------------------------------------------------------------

Collider* PhysicsWorld::ColliderAt(const btCollisionObject* o, int childIndex) const {
    switch (o->getUserIndex()) {
        case detail::kColliderObject:
            return static_cast<const ColliderBinding*>(o->getUserPointer())->collider;
        case detail::kBodyObject: {
            const auto* b = static_cast<const BodyBinding*>(o->getUserPointer());
            if (b->compound) {
                return childIndex >= 0 && static_cast<size_t>(childIndex) < b->shapeColliders.size()
                           ? b->shapeColliders[static_cast<size_t>(childIndex)]
                           : nullptr;
            }
            return b->shapeColliders.size() == 1 ? b->shapeColliders[0] : nullptr;
        }
        default:
            return nullptr;
    }
}

int PhysicsWorld::OverlapSphere(Vector3 center, float radius, uint32_t layerMask,
                                std::vector<Collider*>& out) {
    out.clear();
    if (!(radius >= 0)) return 0;
    if (aabbsDirty) {
        // Bullet refreshes moving bounds at the start of a step; queries between steps need them now.
        world.updateAabbs();
        aabbsDirty = false;
    }
    queryShape.setUnscaledRadius(std::max(radius, 1e-4f));
    queryObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));

    struct Callback final : btCollisionWorld::ContactResultCallback {
        const PhysicsWorld* physics;
        const btCollisionObject* query;
        uint32_t mask;
        std::vector<Collider*>* found;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) != 0;
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            if (cp.getDistance() > detail::kTouchDistance) return 0;  // near, not touching
            bool queryFirst = w0->getCollisionObject() == query;
            const btCollisionObject* other = queryFirst ? w1->getCollisionObject() : w0->getCollisionObject();
            if (Collider* c = physics->ColliderAt(other, queryFirst ? index1 : index0)) found->push_back(c);
            return 0;
        }
    } callback;
    callback.physics = this;
    callback.query = &queryObject;
    callback.mask = layerMask;
    callback.found = &out;
    callback.m_closestDistanceThreshold = detail::kTouchDistance;
    world.contactTest(&queryObject, callback);
    std::sort(out.begin(), out.end(),
              [](const Collider* a, const Collider* b) { return a->CreationOrder() < b->CreationOrder(); });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return static_cast<int>(out.size());
}

bool PhysicsWorld::PlacementOf(const Collider& c, Collider::Placement& out) {
    const ColliderBinding* b = c.binding.get();
    if (!b || b->pending) return false;
    btVector3 center;
    if (const Rigidbody* rb = b->body) {
        const BodyBinding& body = *rb->binding;
        if (b->object)
            center = b->object->getWorldTransform().getOrigin();  // a trigger riding on the body
        else if (body.compound)
            center = body.body->getWorldTransform() * b->localFrame.getOrigin();
        else
            center = body.body->getWorldTransform().getOrigin();  // the body's frame is the shape's
        out.layer = body.layer;
    } else {
        center = b->object->getWorldTransform().getOrigin();
        out.layer = b->layer;
    }
    out.center = FromBt(center);
    out.builtScale = b->builtScale;
    return true;
}

bool Collider::PlacementInPhysicsWorld(Placement& out) const {
    return PhysicsWorld::PlacementOf(*this, out);
}

}  // namespace arena
