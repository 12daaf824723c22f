#pragma once
// ContactTracker: turns the touching collider pairs of each step into enter / stay / exit
// callbacks, and raises exits when a collider leaves the physics world.
//
// Rules for callees (OnTriggerX, OnContactX): they may destroy, deactivate, disable, spawn and
// clone objects and send messages. Events are collected before any is raised. A side whose object
// is being destroyed receives nothing more, and a pair whose other side is being destroyed raises
// nothing more until that side leaves, which raises the exit. A collider leaving the world during
// the callbacks of a step raises its exits after that step's other callbacks; leaving at any other
// time (disabled in a frame hook, destroyed at the end of the frame) raises them from inside that
// call. Each side gets exit only after it got enter.

#include <array>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/physics/contact.h"
#include "engine/scene/ref.h"

class btCollisionDispatcher;

namespace arena {

class Collider;
class PhysicsWorld;
class Rigidbody;

class ContactTracker {
public:
    /// Rebuilds the touching pairs from the dispatcher's manifolds, plus `extraTouches` (trigger
    /// pairs found outside the manifolds), and raises the callbacks.
    void Update(PhysicsWorld& world, btCollisionDispatcher& dispatcher,
                const std::vector<std::pair<Collider*, Collider*>>& extraTouches);
    /// `c` is leaving the world: its pairs end, and exits are queued for every side that got
    /// enter (none when `silent`). Call while `c` is still attached.
    void EndPairsOf(Collider& c, bool silent);
    /// Raises the queued exits unless a step's callbacks are running (they raise them after).
    void FlushExitsIfIdle();
    /// The two colliders touched in the last step.
    bool Touching(const Collider& x, const Collider& y) const;
    /// Forgets every pair without callbacks.
    void Clear();
    size_t PairCount() const { return pairs.size(); }
    /// Wall time spent raising the callbacks of steps (the game's part of a step).
    std::chrono::nanoseconds DispatchTime() const { return dispatchTime; }

private:
    /// One touching collider pair; `a` has the lower creation order. Points and impulse are as
    /// seen by `a` (normals point from b towards a).
    struct Pair {
        uint64_t orderA = 0, orderB = 0;
        Collider* a = nullptr;
        Collider* b = nullptr;
        bool trigger = false;
        bool touching = false;  ///< touching in the last step
        bool enteredA = false;  ///< a got enter and no exit yet
        bool enteredB = false;
        bool dead = false;  ///< a collider left: skipped, then dropped
        Vector3 impulseOnA;
        int pointCount = 0;
        std::array<ContactPoint, Contact::kMaxPoints> points{};
        bool operator<(const Pair& o) const {
            return orderA != o.orderA ? orderA < o.orderA : orderB < o.orderB;
        }
        bool SameKey(const Pair& o) const { return orderA == o.orderA && orderB == o.orderB; }
    };
    enum class Phase { Enter, Stay, Exit };
    /// An exit of a collider that left; the bodies are taken while it was still attached.
    struct QueuedExit {
        Pair pair;
        Ref<Collider> a, b;
        Ref<Rigidbody> bodyA, bodyB;
        bool toA = false, toB = false;
    };

    void Collect(PhysicsWorld& world, btCollisionDispatcher& dispatcher,
                 const std::vector<std::pair<Collider*, Collider*>>& extraTouches);
    void Merge();
    void DispatchPair(Pair& p);
    void FlushExits();
    void Raise(const Pair& p, bool toA, Phase phase, Rigidbody* selfBody, Rigidbody* otherBody);

    std::vector<Pair> pairs;   ///< sorted by key: the pairs of the last step
    std::vector<Pair> fresh;   ///< scratch: this step's touching pairs
    std::vector<Pair> merged;  ///< scratch
    std::vector<QueuedExit> queuedExits;
    bool dispatching = false;
    std::chrono::nanoseconds dispatchTime{0};
};

}  // namespace arena
