/*
 * Turns the contact manifolds Bullet holds after a step into enter, stay and exit callbacks.
 * Update runs the stages in order: Collect builds a sorted list of this step's pairs, Merge joins
 * it with the last step's list to learn which sides already got enter, DispatchPair picks the
 * callback for each side, and Raise calls the components. A collider that leaves takes another
 * path: EndPairsOf marks its pairs dead and queues copies, from which FlushExits raises the exits.
 */
#include "engine/physics/contact_tracker.h"

#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/hook_caller.h"
#include "engine/scene/scene_object.h"

namespace arena {

using detail::FromBt;

namespace {
using detail::kTouchDistance;

bool Destroying(const Collider* c) {
    return c->Object().IsDestroying();
}
}  // namespace

void ContactTracker::Clear() {
    pairs.clear();
    fresh.clear();
    merged.clear();
    queuedExits.clear();
}

// Stored pairs have the lower order first, so orders 7 and 3 are looked up as (3, 7) whichever way
// round they are passed. lower_bound may land on a different pair, hence SameKey. While callbacks
// run, the list also holds separated and dead pairs, which the flags rule out.
bool ContactTracker::Touching(const Collider& x, const Collider& y) const {
    Pair key;
    key.orderA = std::min(x.CreationOrder(), y.CreationOrder());
    key.orderB = std::max(x.CreationOrder(), y.CreationOrder());
    auto it = std::lower_bound(pairs.begin(), pairs.end(), key);
    return it != pairs.end() && it->SameKey(key) && !it->dead && it->touching;
}

void ContactTracker::Collect(PhysicsWorld& world, btCollisionDispatcher& dispatcher,
                             const std::vector<std::pair<Collider*, Collider*>>& extraTouches) {
    fresh.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int count = m->getNumContacts();
        if (count == 0) continue;
        Pair p;
        Collider* c0 = nullptr;
        Collider* c1 = nullptr;
        btVector3 impulseOn0(0, 0, 0);
        for (int j = 0; j < count; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // Bullet keeps points in a manifold while the shapes are still slightly apart. If none
            // is near enough, c0 stays null and the manifold yields no pair.
            if (pt.getDistance() > kTouchDistance) continue;
            if (!c0) {
                // A manifold belongs to one pair of shapes, so its first point names both colliders.
                c0 = world.ColliderAt(m->getBody0(), pt.m_index0);
                c1 = world.ColliderAt(m->getBody1(), pt.m_index1);
                if (!c0 || !c1 || c0 == c1) {
                    c0 = nullptr;
                    break;
                }
            }
            // m_normalWorldOnB points from body 1 towards body 0.
            impulseOn0 += pt.m_normalWorldOnB * pt.getAppliedImpulse();
            if (p.pointCount < Contact::kMaxPoints) {
                ContactPoint& cp = p.points[static_cast<size_t>(p.pointCount++)];
                cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                cp.normal = FromBt(pt.m_normalWorldOnB);
                cp.separation = pt.getDistance();
                cp.impulse = pt.getAppliedImpulse();
            }
        }
        if (!c0) continue;
        // The collider created first must become a. With orders 9 for c0 and 4 for c1 they swap: a
        // is then on body 1, which took the opposite impulse, and the normals are turned to point
        // towards it.
        const bool swap = c1->CreationOrder() < c0->CreationOrder();
        p.a = swap ? c1 : c0;
        p.b = swap ? c0 : c1;
        p.orderA = p.a->CreationOrder();
        p.orderB = p.b->CreationOrder();
        p.impulseOnA = FromBt(swap ? -impulseOn0 : impulseOn0);
        if (swap)
            for (int k = 0; k < p.pointCount; ++k) p.points[static_cast<size_t>(k)].normal *= -1;
        p.trigger = p.a->IsTrigger() || p.b->IsTrigger();
        p.touching = true;
        fresh.push_back(p);
    }
    for (auto [x, y] : extraTouches) {
        Pair p;
        const bool swap = y->CreationOrder() < x->CreationOrder();
        p.a = swap ? y : x;
        p.b = swap ? x : y;
        p.orderA = p.a->CreationOrder();
        p.orderB = p.b->CreationOrder();
        p.trigger = true;
        p.touching = true;
        fresh.push_back(p);
    }
    std::sort(fresh.begin(), fresh.end());
    // Two shapes can meet in more than one manifold (concave parts): fold them into one pair.
    size_t out = 0;
    // Sorting has put equal keys side by side, so comparing with the last kept pair is enough. out
    // never passes i, which lets the list shrink in place: keys (1,2), (1,2), (1,5) end as two
    // pairs, the first with the summed impulse.
    for (size_t i = 0; i < fresh.size(); ++i) {
        if (out > 0 && fresh[out - 1].SameKey(fresh[i])) {
            Pair& into = fresh[out - 1];
            into.impulseOnA += fresh[i].impulseOnA;
            for (int k = 0; k < fresh[i].pointCount && into.pointCount < Contact::kMaxPoints; ++k)
                into.points[static_cast<size_t>(into.pointCount++)] = fresh[i].points[static_cast<size_t>(k)];
        } else {
            fresh[out++] = fresh[i];
        }
    }
    fresh.resize(out);
}

// Walks both sorted lists side by side, smaller key first, so the result is sorted too. With (1,2)
// and (1,5) in pairs and (1,5) and (2,3) in fresh, (1,2) goes on as no longer touching if a side
// is owed an exit, (1,5) takes the new data with the old entered flags, and (2,3) starts with both
// flags false.
void ContactTracker::Merge() {
    merged.clear();
    size_t i = 0, j = 0;
    while (i < pairs.size() || j < fresh.size()) {
        // Skipped before keys are compared: if the same two colliders touch again, the fresh pair
        // must not inherit flags, so it begins with a new enter.
        if (i < pairs.size() && pairs[i].dead) {
            ++i;
            continue;
        }
        if (i < pairs.size() && j < fresh.size() && pairs[i].SameKey(fresh[j])) {
            Pair p = fresh[j++];
            p.enteredA = pairs[i].enteredA;
            p.enteredB = pairs[i].enteredB;
            ++i;
            merged.push_back(p);
        } else if (j >= fresh.size() || (i < pairs.size() && pairs[i] < fresh[j])) {
            Pair p = pairs[i++];
            p.touching = false;
            p.pointCount = 0;
            p.impulseOnA = {};
            if (p.enteredA || p.enteredB) merged.push_back(p);
        } else {
            merged.push_back(fresh[j++]);
        }
    }
    pairs.swap(merged);
}

void ContactTracker::Update(PhysicsWorld& world, btCollisionDispatcher& dispatcher,
                            const std::vector<std::pair<Collider*, Collider*>>& extraTouches) {
    Collect(world, dispatcher, extraTouches);
    Merge();
    // Callbacks never resize `pairs`: a collider leaving during them only marks its pairs dead.
    const auto started = std::chrono::steady_clock::now();
    dispatching = true;
    for (size_t i = 0; i < pairs.size(); ++i) DispatchPair(pairs[i]);
    dispatching = false;
    FlushExits();
    dispatchTime += std::chrono::steady_clock::now() - started;
    // Separated pairs have had their exits by now. remove_if keeps the order of the rest, so the
    // list stays sorted for Touching and the next Merge.
    pairs.erase(
        std::remove_if(pairs.begin(), pairs.end(), [](const Pair& p) { return p.dead || !p.touching; }),
        pairs.end());
}

void ContactTracker::DispatchPair(Pair& p) {
    for (int side = 0; side < 2; ++side) {
        // Tested again for the second side, because a's callback may have made either collider
        // leave; EndPairsOf has then queued whatever exit is due.
        if (p.dead) return;
        const bool toA = side == 0;
        bool& entered = toA ? p.enteredA : p.enteredB;
        Rigidbody* selfBody = (toA ? p.a : p.b)->AttachedRigidbody();
        Rigidbody* otherBody = (toA ? p.b : p.a)->AttachedRigidbody();
        if (!p.touching) {
            if (!entered) continue;
            // Cleared before the callback, just as enter sets it before its own, because
            // EndPairsOf may run inside Raise and reads these flags. An exit is then not queued
            // twice, and a collider that leaves during its enter still gets its exit.
            entered = false;
            Raise(p, toA, Phase::Exit, selfBody, otherBody);
            continue;
        }
        // Objects on their way out get nothing more; their exit comes when they leave.
        if (Destroying(p.a) || Destroying(p.b)) return;
        if (!entered) {
            entered = true;
            Raise(p, toA, Phase::Enter, selfBody, otherBody);
        } else {
            Raise(p, toA, Phase::Stay, selfBody, otherBody);
        }
    }
}

void ContactTracker::EndPairsOf(Collider& c, bool silent) {
    for (Pair& p : pairs) {
        if (p.dead || (p.a != &c && p.b != &c)) continue;
        const bool toA = p.enteredA, toB = p.enteredB;
        // Only marked, since Update may be looping over pairs; Merge or the erase at the end of
        // Update drops it.
        p.dead = true;
        p.enteredA = p.enteredB = false;
        if (silent || (!toA && !toB)) continue;
        QueuedExit e;
        e.pair = p;
        e.pair.dead = false;
        e.pair.touching = false;
        e.pair.pointCount = 0;
        e.pair.impulseOnA = {};
        e.a = p.a;
        e.b = p.b;
        e.bodyA = p.a->AttachedRigidbody();
        e.bodyB = p.b->AttachedRigidbody();
        e.toA = toA;
        e.toB = toB;
        queuedExits.push_back(std::move(e));
    }
}

void ContactTracker::FlushExitsIfIdle() {
    if (!dispatching) FlushExits();
}

void ContactTracker::FlushExits() {
    // Exit callbacks may make more colliders leave; those queue behind and run in the next round.
    while (!queuedExits.empty()) {
        // Emptied into a local batch first: a callback that adds to queuedExits during the loop
        // could otherwise reallocate the vector being walked.
        std::vector<QueuedExit> batch;
        batch.swap(queuedExits);
        for (const QueuedExit& e : batch) {
            // e.pair holds raw pointers, so the refs decide whether they may still be followed.
            // They are tested again before b's turn, as a's callback may have destroyed a
            // collider.
            if (!e.a || !e.b) continue;
            if (e.toA) Raise(e.pair, true, Phase::Exit, e.bodyA.Get(), e.bodyB.Get());
            if (e.toB && e.a && e.b) Raise(e.pair, false, Phase::Exit, e.bodyB.Get(), e.bodyA.Get());
        }
    }
}

void ContactTracker::Raise(const Pair& p, bool toA, Phase phase, Rigidbody* selfBody, Rigidbody* otherBody) {
    Collider* self = toA ? p.a : p.b;
    Collider* other = toA ? p.b : p.a;
    const Ref<Collider> selfRef(self), otherRef(other);
    Contact contact;
    if (!p.trigger) {
        // Pairs are stored as a sees them, so b gets impulse and normals negated: (0, 5, 0) on a
        // is reported to b as (0, -5, 0).
        const float sign = toA ? 1.0f : -1.0f;
        contact.collider = other;
        contact.rigidbody = otherBody;
        contact.thisCollider = self;
        contact.impulse = p.impulseOnA * sign;
        contact.pointCount = p.pointCount;
        for (int k = 0; k < p.pointCount; ++k) {
            ContactPoint& cp = contact.points[static_cast<size_t>(k)];
            cp = p.points[static_cast<size_t>(k)];
            cp.normal *= sign;
        }
    }
    // The collider's own object, and the object of the body it moves with when that is a parent.
    SceneObject* receivers[2] = {&self->Object(), nullptr};
    if (selfBody && &selfBody->Object() != receivers[0]) receivers[1] = &selfBody->Object();
    for (SceneObject* r : receivers) {
        if (!r) continue;
        const Ref<SceneObject> receiver(r);
        const size_t count = r->Components().size();  // components added by a callback wait
        for (size_t k = 0; k < count; ++k) {
            // Tested before each component, since the previous callback may have destroyed one of
            // the three; then nobody else is told. An inactive or dying receiver ends only its own
            // loop, so the body's object can still be called.
            if (!receiver || !otherRef || !selfRef) return;
            if (!r->ActiveInHierarchy() || r->IsDestroying() || k >= r->Components().size()) break;
            SceneComponent& comp = *r->Components()[k];
            if (!comp.Enabled()) continue;
            if (p.trigger) {
                if (phase == Phase::Enter) HookCaller::TriggerEnter(comp, *other);
                if (phase == Phase::Stay) HookCaller::TriggerStay(comp, *other);
                if (phase == Phase::Exit) HookCaller::TriggerExit(comp, *other);
            } else {
                if (phase == Phase::Enter) HookCaller::ContactEnter(comp, contact);
                if (phase == Phase::Stay) HookCaller::ContactStay(comp, contact);
                if (phase == Phase::Exit) HookCaller::ContactExit(comp, contact);
            }
        }
    }
}

}  // namespace arena
