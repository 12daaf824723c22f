#pragma once
// DamageEntityPool: damage entities that have hit or expired wait here for the next launch of the
// same template instead of being destroyed. They wait parked: still active, far below the map,
// still, their bodies asleep (out of the physics steps), doing nothing, with their bodies and
// shapes left in the physics world, since building those (and the object tree, its components
// and fields) is most of what a launch costs. A
// reused entity gets the template's described values (object settings, children's poses, every
// component's fields) and a new entity's own state, so it behaves as a new clone. One whose
// physics settings or tree were changed meanwhile is destroyed instead of reused.
//
// It also ends every entity's life: at the end of each frame (where destruction happens) the
// entities that hit or whose life time ran out leave, into the pool or, when it is full,
// destroyed. Pooled entities are ordinary scene objects: a scene load destroys them.

#include <cstddef>

#include "engine/base/quaternion.h"
#include "engine/base/vector.h"
#include "engine/scene/timed_routine.h"

namespace arena {

class CloneContext;
class DamageEntity;
class SceneObject;

class DamageEntityPool {
public:
    /// Idle entities kept per template; beyond it a released entity is destroyed.
    static constexpr size_t kMaxIdlePerTemplate = 64;

    /// An idle entity made from `templ`, reset to it and placed; null when none waits (the caller
    /// clones one). Only entities parked before the last physics step are taken: by then they
    /// have left every touch of their last flight, as a destroyed one would have.
    static DamageEntity* Take(const DamageEntity& templ, Vector3 position, Quaternion rotation);
    /// Idle entities waiting for launches of `templ`.
    static size_t IdleCount(const DamageEntity& templ);
    /// Forgets every entity (test fixtures; the world's reset has destroyed them).
    static void Reset();

private:
    friend class DamageEntity;
    /// From the start of its life: its release or expiry is looked at every end of frame.
    static void Track(DamageEntity& entity);
    /// Parks a released entity; false when it cannot be kept (the caller destroys it).
    static bool Put(DamageEntity& entity);
    static void ReleaseDue();
    /// The template's parts paired with the entity's, for copying the template's fields onto it.
    static CloneContext& MappingOf(const SceneObject& templ, DamageEntity& entity);
    /// Runs ReleaseDue at every end of frame; a routine of no object, so no scene load stops it.
    static TimedRoutine ReleasePass();
};

}  // namespace arena
