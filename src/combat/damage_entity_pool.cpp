#include "src/combat/damage_entity_pool.h"

#include <algorithm>
#include <vector>

#include "engine/base/static_reset.h"
#include "engine/base/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/fields.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/timed_routine.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/combat/damage_entity.h"

namespace arena {

namespace {

struct PoolEntry {
    const DamageEntity* key = nullptr;
    Ref<const DamageEntity> templ;  ///< tells a freed template from a new one at the same address
    std::vector<Ref<DamageEntity>> idle;
};

struct PoolState {
    std::vector<PoolEntry> entries;
    std::vector<Ref<DamageEntity>> live;     ///< tracked, in the order their lives began
    std::vector<Ref<DamageEntity>> scratch;  ///< the live list being walked
    RoutineHandle pass;
    int64_t passCheckedFrame = -1;
    uint32_t nextParkingPlace = 0;
};

PoolState& State() {
    static PoolState state;
    return state;
}

[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { DamageEntityPool::Reset(); });

PoolEntry* FindEntry(const DamageEntity& templ) {
    auto& entries = State().entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->key != &templ) continue;
        if (it->templ == &templ) return &*it;
        entries.erase(it);  // the template was freed and another made where it was
        return nullptr;
    }
    return nullptr;
}

/// Same objects and component types: a tree the template's values can be copied onto.
bool SameShape(const SceneObject& a, const SceneObject& b) {
    if (a.Components().size() != b.Components().size()) return false;
    if (a.GetTransform().Children().size() != b.GetTransform().Children().size()) return false;
    for (size_t i = 0; i < a.Components().size(); ++i)
        if (&a.Components()[i]->GetType() != &b.Components()[i]->GetType()) return false;
    for (size_t i = 0; i < a.GetTransform().Children().size(); ++i)
        if (!SameShape(a.GetTransform().Children()[i]->Object(), b.GetTransform().Children()[i]->Object()))
            return false;
    return true;
}

bool HasPhysics(const SceneObject& object) {
    for (const auto& c : object.Components())
        if (dynamic_cast<const Collider*>(c.get()) || dynamic_cast<const Rigidbody*>(c.get())) return true;
    for (const Transform* child : object.GetTransform().Children())
        if (HasPhysics(child->Object())) return true;
    return false;
}

bool SameShape(const ColliderShape& a, const ColliderShape& b) {
    return a.kind == b.kind && a.center == b.center && a.halfExtents == b.halfExtents && a.radius == b.radius &&
           a.height == b.height && a.axis == b.axis;
}

/// The physics settings of `pooled` are the template's. They are left alone on reuse (the body
/// and shapes stay in the physics world), so an entity whose own were changed is not reused.
bool SamePhysics(const SceneObject& templ, const SceneObject& pooled, bool root) {
    for (size_t i = 0; i < templ.Components().size(); ++i) {
        const SceneComponent& t = *templ.Components()[i];
        const SceneComponent& p = *pooled.Components()[i];
        if (const auto* tb = dynamic_cast<const Rigidbody*>(&t)) {
            const auto& pb = static_cast<const Rigidbody&>(p);
            if (tb->Enabled() != pb.Enabled() || tb->Mass() != pb.Mass() || tb->Drag() != pb.Drag() ||
                tb->AngularDrag() != pb.AngularDrag() || tb->UseGravity() != pb.UseGravity() ||
                tb->IsKinematic() != pb.IsKinematic() || tb->FreezeRotationX() != pb.FreezeRotationX() ||
                tb->FreezeRotationY() != pb.FreezeRotationY() || tb->FreezeRotationZ() != pb.FreezeRotationZ() ||
                tb->ContinuousCollision() != pb.ContinuousCollision())
                return false;
        } else if (const auto* tc = dynamic_cast<const Collider*>(&t)) {
            const auto& pc = static_cast<const Collider&>(p);
            // The entity's own collider is a trigger whatever the template says.
            const bool own = root && tc == templ.GetComponent<Collider>();
            if (tc->Enabled() != pc.Enabled() || (!own && tc->IsTrigger() != pc.IsTrigger()) ||
                !SameShape(tc->Shape(), pc.Shape()))
                return false;
        }
    }
    const Transform& tt = templ.GetTransform();
    const Transform& pt = pooled.GetTransform();
    if (!(tt.LocalScale() == pt.LocalScale())) return false;
    if (!root && HasPhysics(templ) &&
        (templ.ActiveSelf() != pooled.ActiveSelf() || !(tt.LocalPosition() == pt.LocalPosition()) ||
         !(tt.LocalRotation() == pt.LocalRotation())))
        return false;
    for (size_t i = 0; i < tt.Children().size(); ++i)
        if (!SamePhysics(tt.Children()[i]->Object(), pt.Children()[i]->Object(), false)) return false;
    return true;
}

/// Pairs every part of the source tree with its copy, as a clone does, so that fields referring
/// inside the template refer inside the copy.
void MapTree(const SceneObject& src, SceneObject& dst, CloneContext& ctx) {
    ctx.Add(&src, &dst);
    ctx.Add(&src.GetTransform(), &dst.GetTransform());
    for (size_t i = 0; i < src.Components().size(); ++i) ctx.Add(src.Components()[i].get(), dst.Components()[i].get());
    for (size_t i = 0; i < src.GetTransform().Children().size(); ++i)
        MapTree(src.GetTransform().Children()[i]->Object(), dst.GetTransform().Children()[i]->Object(), ctx);
}

/// What a clone copies, but for the physics settings (equal, see SamePhysics) and the root's
/// pose: the object's settings and every other component's described fields.
void CopyTree(const SceneObject& src, SceneObject& dst, CloneContext& ctx, bool root) {
    if (!root) {
        // Equal already where physics is under it (SamePhysics).
        const Transform& from = src.GetTransform();
        Transform& to = dst.GetTransform();
        if (!(to.LocalPosition() == from.LocalPosition())) to.SetLocalPosition(from.LocalPosition());
        if (!(to.LocalRotation() == from.LocalRotation())) to.SetLocalRotation(from.LocalRotation());
        if (dst.ActiveSelf() != src.ActiveSelf()) dst.SetActive(src.ActiveSelf());
    }
    if (dst.Name() != src.Name()) dst.SetName(src.Name());
    if (dst.Tag() != src.Tag()) dst.SetTag(src.Tag());
    if (dst.Layer() != src.Layer()) dst.SetLayer(src.Layer());
    for (size_t i = 0; i < src.Components().size(); ++i) {
        const SceneComponent& s = *src.Components()[i];
        SceneComponent& d = *dst.Components()[i];
        if (dynamic_cast<const Rigidbody*>(&s) || dynamic_cast<const Collider*>(&s)) continue;
        CopyFields(s.GetType(), dynamic_cast<void*>(&d), dynamic_cast<const void*>(&s), ctx);
        if (d.Enabled() != s.Enabled()) d.SetEnabled(s.Enabled());
    }
    for (size_t i = 0; i < src.GetTransform().Children().size(); ++i)
        CopyTree(src.GetTransform().Children()[i]->Object(), dst.GetTransform().Children()[i]->Object(), ctx, false);
}

/// Far below any map, one place per parked entity so that they make no broadphase pairs.
Vector3 ParkingPlace(uint32_t slot) {
    return {10000.0f + 4.0f * static_cast<float>(slot % 512), -10000.0f, 4.0f * static_cast<float>(slot / 512 % 512)};
}

/// Stopped, and asleep after the next step: a parked body costs the steps nothing, and the
/// launch's move wakes it without it leaving the broadphase.
void Still(SceneObject& object) {
    for (const auto& c : object.Components())
        if (auto* body = dynamic_cast<Rigidbody*>(c.get())) {
            body->SetVelocity({});
            body->SetAngularVelocity({});
            body->Sleep();
        }
    for (Transform* child : object.GetTransform().Children()) Still(child->Object());
}

}  // namespace

TimedRoutine DamageEntityPool::ReleasePass() {
    for (;;) {
        co_await EndOfFrame();
        ReleaseDue();
    }
}

DamageEntity* DamageEntityPool::Take(const DamageEntity& templ, Vector3 position, Quaternion rotation) {
    PoolEntry* entry = FindEntry(templ);
    if (!entry) return nullptr;
    const SceneObject& from = templ.Object();
    // Oldest first: one parked since the last physics step has left every touch of its last
    // flight, as a destroyed one would have.
    for (auto it = entry->idle.begin(); it != entry->idle.end();) {
        DamageEntity* e = it->Get();
        if (!e || e->Object().IsDestroying()) {
            it = entry->idle.erase(it);
            continue;
        }
        if (e->parkedAt >= Time::FixedTime()) break;  // the ones after it are younger
        it = entry->idle.erase(it);
        SceneObject& to = e->Object();
        if (!e->parked || !to.ActiveSelf() || to.GetTransform().Parent() || !SameShape(from, to) ||
            !SamePhysics(from, to, true)) {
            World::Get().Destroy(&to);  // changed since it was made: not a copy of the template any more
            continue;
        }
        CloneContext ctx;
        MapTree(from, to, ctx);
        CopyTree(from, to, ctx, true);
        e->ResetLaunchState();
        e->source = Ref<const DamageEntity>(&templ);
        to.GetTransform().SetPositionAndRotation(position, rotation);
        return e;
    }
    return nullptr;
}

size_t DamageEntityPool::IdleCount(const DamageEntity& templ) {
    const PoolEntry* entry = FindEntry(templ);
    if (!entry) return 0;
    return static_cast<size_t>(std::count_if(entry->idle.begin(), entry->idle.end(),
                                             [](const Ref<DamageEntity>& e) { return static_cast<bool>(e); }));
}

void DamageEntityPool::Reset() {
    PoolState& s = State();
    s.entries.clear();
    s.live.clear();
    s.scratch.clear();
    s.pass = {};
    s.passCheckedFrame = -1;
}

void DamageEntityPool::Track(DamageEntity& entity) {
    PoolState& s = State();
    // A world reset ends the pass with every routine; the next life starts it again.
    if (s.passCheckedFrame != Time::FrameCount()) {
        s.passCheckedFrame = Time::FrameCount();
        RoutineRunner& routines = World::Get().Routines();
        if (!routines.IsRunning(s.pass)) s.pass = routines.Start(ReleasePass(), nullptr);
    }
    s.live.emplace_back(&entity);
}

bool DamageEntityPool::Put(DamageEntity& entity) {
    const DamageEntity* templ = entity.source.Get();
    SceneObject& object = entity.Object();
    if (!templ || object.IsDestroying() || object.IsTemplate() || !object.ActiveSelf()) return false;
    PoolEntry* entry = FindEntry(*templ);
    if (!entry) {
        State().entries.push_back({templ, Ref<const DamageEntity>(templ), {}});
        entry = &State().entries.back();
    }
    std::erase_if(entry->idle, [](const Ref<DamageEntity>& e) { return !e; });
    if (entry->idle.size() >= kMaxIdlePerTemplate) return false;
    // Parked rather than deactivated: its body and shapes stay in the physics world, which is
    // most of what making an entity costs. Its touches end at the next physics step.
    if (object.GetTransform().Parent()) object.GetTransform().SetParent(nullptr, true);
    object.GetTransform().SetPositionAndRotation(ParkingPlace(State().nextParkingPlace++), Quaternion::Identity());
    Still(object);
    entity.parked = true;
    entity.parkedAt = Time::FixedTime();
    entry->idle.emplace_back(&entity);
    return true;
}

void DamageEntityPool::ReleaseDue() {
    PoolState& s = State();
    const double now = Time::TimeSinceStart();
    s.scratch.swap(s.live);
    s.live.clear();
    for (const Ref<DamageEntity>& ref : s.scratch) {
        DamageEntity* e = ref.Get();
        if (!e || e->released) continue;
        // The same test as a delayed destruction's.
        if (e->releasing || (e->lifeBegun && e->expireAt <= now))
            e->FinishRelease();
        else
            s.live.push_back(ref);
    }
    s.scratch.clear();
}

}  // namespace arena
