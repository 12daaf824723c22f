#pragma once
// PhysicsWorld: the Bullet world behind the physics components, and the frame loop's physics
// step. Internal to engine/physics; game code uses Rigidbody, the colliders and Physics.
//
// Every collider is one Bullet shape. A rigid body's btRigidBody carries the shapes of its solid
// colliders (or of its triggers when it has only triggers): directly when it is one collider on
// the body's own object, else as a compound. Triggers of a body that also has solid colliders
// ride along as separate objects without contact response. Static colliders are plain collision
// objects.

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/app/frame_loop.h"
#include "engine/base/quaternion.h"
#include "engine/base/vector.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact_tracker.h"
#include "engine/physics/physics.h"
#include "engine/physics/shape_pairs.h"
#include "engine/scene/transform.h"

namespace arena {

class Collider;
class Rigidbody;
class Transform;

namespace detail {

/// Kind of a Bullet object, in its user index; the user pointer is the binding.
enum BulletObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

struct ColliderBinding {
    Collider* collider = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    /// Own Bullet object: static colliders and triggers riding on a solid body.
    std::unique_ptr<btCollisionObject> object;
    Rigidbody* body = nullptr;  ///< the body it moves with; null when static
    bool trigger = false;       ///< as applied to Bullet
    bool inBodyShape = false;   ///< part of the body's btRigidBody shape (else `object` is used)
    bool pending = false;       ///< waiting for the body about to enter the world; not in Bullet
    btTransform localFrame;     ///< shape frame in the body object's frame (attached colliders)
    Vector3 builtScale;         ///< lossy scale the shape was built with
    float innerRadius = 0;      ///< radius of a sphere that fits inside the shape (CCD)
    uint64_t poseVersion = 0;   ///< static: object pose version; attached child: version relative to the body
    const Transform* parent = nullptr;  ///< parent when last resolved: re-parenting re-resolves
    int layer = 0;                      ///< as applied to the broadphase filter
    size_t listIndex = 0;               ///< slot in PhysicsWorld::colliders
};

struct BodyBinding {
    Rigidbody* rigidbody = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<Collider*> colliders;       ///< attached, in creation order
    std::vector<Collider*> shapeColliders;  ///< forming the body's shape, by compound child index
    btTransform centerOffset = btTransform::getIdentity();  ///< body frame in the object's frame
    uint64_t poseVersion = 0;
    const Transform* parent = nullptr;
    int layer = 0;
    bool kinematic = false;        ///< as applied
    bool sleeping = false;         ///< out of Bullet's step (ISLAND_SLEEPING) until moved or woken
    bool sleepAfterStep = false;   ///< asked to sleep: it does at the end of the next step
    float triggerSweepRadius = 0;  ///< > 0: a trigger body swept by PhysicsWorld when fast
    int fastTriggerSlot = -1;      ///< its index in PhysicsWorld::fastTriggers during a step, else -1
    size_t listIndex = 0;          ///< slot in PhysicsWorld::bodies
};

/// Points farther apart than this are near, not touching (Bullet keeps points until 0.02 apart).
constexpr float kTouchDistance = 0.001f;

inline btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
/// Changes whenever the transform or one of its parents changes (change counts only grow).
inline uint64_t PoseVersion(const Transform& t) {
    uint64_t v = 0;
    for (const Transform* p = &t; p; p = p->Parent()) v += p->ChangeCount();
    return v;
}

inline btTransform ObjectPose(const Transform& t) {
    return btTransform(ToBt(t.Rotation()), ToBt(t.Position()));
}

inline Vector3 AbsScale(const Transform& t) {
    Vector3 s = t.LossyScale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

/// The collider's shape frame in its own object's frame.
inline btTransform ShapeFrame(const Collider& c) {
    return btTransform(btQuaternion::getIdentity(),
                       ToBt(Vector3::Scale(c.Center(), c.GetTransform().LossyScale())));
}

}  // namespace detail

class PhysicsWorld final : public EngineSystem {
public:
    /// The process's world, created on first use; also makes sure the frame loop steps it.
    static PhysicsWorld& Get();
    /// The world if it exists.
    static PhysicsWorld* Existing() { return instance.get(); }
    /// Drops the world; components still in it leave silently.
    static void Drop();

    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// One fixed step: poses in, one Bullet step of exactly `fixedDeltaTime`, poses out, events.
    void PhysicsStep(float fixedDeltaTime) override;

    // Component plumbing (OnEnable/OnDisable and setters).
    void AddCollider(Collider& c);
    /// Leaves the world; touching pairs raise their exits unless `silent`.
    void RemoveCollider(Collider& c, bool silent = false);
    /// Shape, centre or trigger flag changed.
    void RefreshCollider(Collider& c);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    /// Mass, kinematic, gravity, drag, frozen axes or CCD changed.
    void RefreshBody(Rigidbody& rb);
    /// The body falls asleep at the end of the next step, where it then is (Rigidbody::Sleep).
    void SleepBody(Rigidbody& rb);
    void WakeBody(Rigidbody& rb);
    void ApplyGravity();
    /// Moved transforms reach Bullet now instead of at the next step (queries see them).
    void SyncTransforms();

    int OverlapSphere(Vector3 center, float radius, uint32_t layerMask, std::vector<Collider*>& out);
    /// See Physics::Raycast and Physics::SweepCapsule (physics_queries.cpp).
    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask, RayTargets targets,
                 const RayFilter& accept, PhysicsHit& hit);
    bool SweepCapsule(Vector3 from, Vector3 to, float radius, float height, uint32_t layerMask,
                      PhysicsHit& hit);
    /// See Collider::PlacementInPhysicsWorld.
    static bool PlacementOf(const Collider& c, Collider::Placement& out);
    /// See Physics::PlacementVersion; shared by every world, so a new world never repeats one.
    static inline uint64_t placementVersion = 0;
    /// See Physics::ColliderSetVersion; shared by every world like placementVersion.
    static inline uint64_t colliderSetVersion = 0;

    /// The collider behind a Bullet object and compound child index; null when unknown.
    Collider* ColliderAt(const btCollisionObject* object, int childIndex) const;
    /// The body a Bullet object moves with, null for static colliders.
    static Rigidbody* OwnerBody(const btCollisionObject* object);
    ContactTracker& Tracker() { return tracker; }
    /// Wall time spent in PhysicsStep since the world was made (benchmarks split frames by it).
    std::chrono::nanoseconds StepTime() const { return stepTime; }
    btDiscreteDynamicsWorld& Bullet() { return world; }

private:
    struct LayerFilter final : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
    };

    static std::unique_ptr<PhysicsWorld> instance;

    /// Joins the nearest body above it, or becomes static; with `mayWait`, waits (pending) for a
    /// body that is about to enter the world.
    void AttachCollider(Collider& c, bool mayWait = true);
    void DetachCollider(Collider& c);
    Rigidbody* FindBodyFor(const Collider& c) const;
    /// Re-attaches the colliders under a body entering the world; true when one rebuilt it.
    bool ResolveSubtree(Rigidbody& rb);
    void BuildShape(Collider& c);
    void MakeStatic(Collider& c);
    void RebuildBody(Rigidbody& rb);
    void ConfigureBody(Rigidbody& rb);
    void AddToBullet(btCollisionObject& o, int layer);
    void RemoveFromBullet(btCollisionObject& o);
    void PlaceFollowers(detail::BodyBinding& b, const btTransform& objectPose);
    /// Puts a body asked to sleep to sleep, after the step that saw it where it was put.
    void FallAsleep(detail::BodyBinding& b);
    /// Sets the activation state of the body and of the triggers riding on it.
    static void SetActivation(detail::BodyBinding& b, int state);
    /// Rebuilds the body's own colliders when the transform's scale changed; true if it did.
    bool OwnScaleChanged(detail::BodyBinding& b, Rigidbody& rb);
    void RefilterAll();
    void PushPoses();
    void PullPoses();
    void SweepFastTriggers();
    /// A fast trigger touching a solid collider where the step started.
    struct StartTouch {
        int slot;  ///< in fastTriggers
        const Collider* other;
        bool movedInto;  ///< its path went into the other side, not away
    };
    /// Fills startTouches from the manifolds of the step just taken.
    void FindStartTouches();
    const StartTouch* FindStartTouch(int fastTriggerSlot, const Collider& other) const;
    void FindFastTriggerTouches();
    /// An object in the moving part of the broadphase, by the lower x of its bounds.
    struct MovingProxy {
        float minX;
        btBroadphaseProxy* proxy;
    };
    /// The moving part of the broadphase, sorted by x: a path or a volume tests the few objects
    /// near it by their bounds instead of walking a tree that is mostly damage entities.
    struct MovingList {
        std::vector<MovingProxy> items;
        float widest = 0;  ///< the widest bounds along x
        void Clear() {
            items.clear();
            widest = 0;
        }
        void Add(btBroadphaseProxy* p);
        void Sort();
        /// Calls f(proxy) for each whose bounds meet [min, max]; f returns false to stop.
        template <class F>
        void ForEachMeeting(const btVector3& min, const btVector3& max, F&& f) const;
    };
    /// Bullet's pools of contact manifolds and pair algorithms, smaller than its 4,096 each: those
    /// are 4 MB written through at start, most of an empty server's own memory. A match past
    /// them takes the rest from the heap.
    static btDefaultCollisionConstructionInfo PoolSizes();
    /// Fills movingSolids and movingAll from the moving part of the broadphase.
    void CollectMoving();
    /// Bullet's convex sweep of a sphere, with the moving solids tested by bounds instead of
    /// walking a tree that is mostly triggers.
    void SweepSphere(const btSphereShape& sphere, const btTransform& from, const btTransform& to,
                     btCollisionWorld::ConvexResultCallback& callback);

    detail::ShapePairs shapePairs;  ///< outlives the dispatcher that calls it
    btDefaultCollisionConfiguration config{PoolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    LayerFilter filter;
    btEmptyShape emptyShape;
    btSphereShape queryShape{1};
    btCollisionObject queryObject;
    std::vector<Collider*> colliders;  ///< in the world; unordered (swap-removed)
    std::vector<Rigidbody*> bodies;    ///< in the world; unordered (swap-removed)
    ContactTracker tracker;
    /// A trigger body moving more than its inner radius in this step, and where it started.
    struct FastTrigger {
        Rigidbody* rigidbody;
        btVector3 start;
    };
    std::vector<FastTrigger> fastTriggers;                            ///< scratch of each step
    std::vector<std::pair<Collider*, Collider*>> fastTriggerTouches;  ///< scratch of each step
    std::vector<StartTouch> startTouches;  ///< sorted by slot; scratch of each step
    MovingList movingSolids;               ///< scratch of each step with fast triggers
    MovingList movingAll;                  ///< scratch of each step with fast triggers
    btAlignedObjectArray<const btDbvtNode*> sweepStack;
    btAlignedObjectArray<const btDbvtNode*> touchStack;
    std::chrono::nanoseconds stepTime{0};
    uint64_t layerMatrixVersion = 0;
    bool aabbsDirty = true;  ///< moving bodies' bounds lag behind their poses after a step
};

}  // namespace arena
