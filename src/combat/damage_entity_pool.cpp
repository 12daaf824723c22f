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

enum class PhysicsKind : uint8_t { None, Collider, Rigidbody };

/// By the described type, remembered per type: a type's place in the hierarchy never changes.
PhysicsKind KindOf(const TypeInfo& type) {
    static std::vector<std::pair<const TypeInfo*, PhysicsKind>> known;
    for (const auto& [t, kind] : known)
        if (t == &type) return kind;
    const PhysicsKind kind = type.IsA(Collider::StaticType())    ? PhysicsKind::Collider
                             : type.IsA(Rigidbody::StaticType()) ? PhysicsKind::Rigidbody
                                                                 : PhysicsKind::None;
    known.emplace_back(&type, kind);
    return kind;
}

/// The template's tree as reuse reads it, taken once per reuse: each object, then its children.
struct TreeKinds {
    struct Part {
        const TypeInfo* type;
        PhysicsKind kind;
    };
    std::vector<Part> components;    ///< every object's components in turn
    std::vector<bool> physicsBelow;  ///< per object: a collider or body in it or under it

    void Clear() {
        components.clear();
        physicsBelow.clear();
    }
};

/// Where SamePhysics and CopyTree are in a TreeKinds.
struct TreeCursor {
    size_t object = 0;
    size_t component = 0;
};

/// Same objects and component types: a tree the template's values can be copied onto. Fills
/// `kinds` from the template on the way.
bool SameShape(const SceneObject& a, const SceneObject& b, TreeKinds& kinds, bool& physics) {
    if (a.Components().size() != b.Components().size()) return false;
    if (a.GetTransform().Children().size() != b.GetTransform().Children().size()) return false;
    const size_t self = kinds.physicsBelow.size();
    kinds.physicsBelow.push_back(false);
    bool here = false;
    for (size_t i = 0; i < a.Components().size(); ++i) {
        const TypeInfo& type = a.Components()[i]->GetType();
        if (&type != &b.Components()[i]->GetType()) return false;
        const PhysicsKind kind = KindOf(type);
        kinds.components.push_back({&type, kind});
        here = here || kind != PhysicsKind::None;
    }
    for (size_t i = 0; i < a.GetTransform().Children().size(); ++i) {
        bool below = false;
        if (!SameShape(a.GetTransform().Children()[i]->Object(), b.GetTransform().Children()[i]->Object(),
                       kinds, below))
            return false;
        here = here || below;
    }
    kinds.physicsBelow[self] = here;
    physics = here;
    return true;
}

bool SameShape(const ColliderShape& a, const ColliderShape& b) {
    return a.kind == b.kind && a.center == b.center && a.halfExtents == b.halfExtents && a.radius == b.radius &&
           a.height == b.height && a.axis == b.axis;
}

/// The physics settings of `pooled` are the template's. They are left alone on reuse (the body
/// and shapes stay in the physics world), so an entity whose own were changed is not reused.
bool SamePhysics(const SceneObject& templ, const SceneObject& pooled, bool root, const TreeKinds& kinds,
                 TreeCursor& at) {
    const bool physicsBelow = kinds.physicsBelow[at.object++];
    bool ownSeen = false;
    for (size_t i = 0; i < templ.Components().size(); ++i) {
        const SceneComponent& t = *templ.Components()[i];
        const SceneComponent& p = *pooled.Components()[i];
        const PhysicsKind kind = kinds.components[at.component++].kind;
        if (kind == PhysicsKind::Rigidbody) {
            const auto* tb = static_cast<const Rigidbody*>(&t);
            const auto& pb = static_cast<const Rigidbody&>(p);
            if (tb->Enabled() != pb.Enabled() || tb->Mass() != pb.Mass() || tb->Drag() != pb.Drag() ||
                tb->AngularDrag() != pb.AngularDrag() || tb->UseGravity() != pb.UseGravity() ||
                tb->IsKinematic() != pb.IsKinematic() || tb->FreezeRotationX() != pb.FreezeRotationX() ||
                tb->FreezeRotationY() != pb.FreezeRotationY() || tb->FreezeRotationZ() != pb.FreezeRotationZ() ||
                tb->ContinuousCollision() != pb.ContinuousCollision())
                return false;
        } else if (kind == PhysicsKind::Collider) {
            const auto* tc = static_cast<const Collider*>(&t);
            const auto& pc = static_cast<const Collider&>(p);
            // The entity's own collider (the first on its root) is a trigger whatever the template says.
            const bool own = root && !ownSeen;
            ownSeen = true;
            if (tc->Enabled() != pc.Enabled() || (!own && tc->IsTrigger() != pc.IsTrigger()) ||
                !SameShape(tc->Shape(), pc.Shape()))
                return false;
        }
    }
    const Transform& tt = templ.GetTransform();
    const Transform& pt = pooled.GetTransform();
    if (!(tt.LocalScale() == pt.LocalScale())) return false;
    if (!root && physicsBelow &&
        (templ.ActiveSelf() != pooled.ActiveSelf() || !(tt.LocalPosition() == pt.LocalPosition()) ||
         !(tt.LocalRotation() == pt.LocalRotation())))
        return false;
    for (size_t i = 0; i < tt.Children().size(); ++i)
        if (!SamePhysics(tt.Children()[i]->Object(), pt.Children()[i]->Object(), false, kinds, at))
            return false;
    return true;
}

using Parts = std::vector<std::pair<const void*, void*>>;

/// Pairs every part of the source tree with its copy, as a clone does, so that fields referring
/// inside the template refer inside the copy.
void PairTree(const SceneObject& src, SceneObject& dst, Parts& parts) {
    parts.emplace_back(&src, &dst);
    parts.emplace_back(&src.GetTransform(), &dst.GetTransform());
    for (size_t i = 0; i < src.Components().size(); ++i)
        parts.emplace_back(src.Components()[i].get(), dst.Components()[i].get());
    for (size_t i = 0; i < src.GetTransform().Children().size(); ++i)
        PairTree(src.GetTransform().Children()[i]->Object(), dst.GetTransform().Children()[i]->Object(),
                 parts);
}

/// What a clone copies, but for the physics settings (equal, see SamePhysics) and the root's
/// pose: the object's settings and every other component's described fields.
void CopyTree(const SceneObject& src, SceneObject& dst, CloneContext& ctx, bool root, const TreeKinds& kinds,
              TreeCursor& at) {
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
        const TreeKinds::Part part = kinds.components[at.component++];
        if (part.kind != PhysicsKind::None) continue;
        CopyFields(*part.type, dynamic_cast<void*>(&d), dynamic_cast<const void*>(&s), ctx);
        if (d.Enabled() != s.Enabled()) d.SetEnabled(s.Enabled());
    }
    for (size_t i = 0; i < src.GetTransform().Children().size(); ++i)
        CopyTree(src.GetTransform().Children()[i]->Object(), dst.GetTransform().Children()[i]->Object(), ctx,
                 false, kinds, at);
}

/// Far below any map, one place per parked entity so that they make no broadphase pairs.
Vector3 ParkingPlace(uint32_t slot) {
    return {10000.0f + 4.0f * static_cast<float>(slot % 512), -10000.0f, 4.0f * static_cast<float>(slot / 512 % 512)};
}

/// Stopped, and asleep after the next step: a parked body costs the steps nothing, and the
/// launch's move wakes it without it leaving the broadphase.
void Still(SceneObject& object) {
    for (const auto& c : object.Components())
        if (KindOf(c->GetType()) == PhysicsKind::Rigidbody) {
            auto* body = static_cast<Rigidbody*>(c.get());
            body->SetVelocity({});
            body->SetAngularVelocity({});
            body->Sleep();
        }
    for (Transform* child : object.GetTransform().Children()) Still(child->Object());
}

}  // namespace

/// The pairing of the last reuse, kept while the two trees' parts are the same ones.
struct DamageEntity::PoolMapping {
    Parts parts;
    CloneContext context;
};

CloneContext& DamageEntityPool::MappingOf(const SceneObject& templ, DamageEntity& entity) {
    static Parts parts;
    parts.clear();
    PairTree(templ, entity.Object(), parts);
    auto& mapping = entity.poolMapping;
    if (!mapping) mapping = std::make_shared<DamageEntity::PoolMapping>();
    if (mapping->parts != parts) {
        mapping->parts = parts;
        mapping->context = CloneContext();
        for (const auto& [source, copy] : parts) mapping->context.Add(source, copy);
    }
    return mapping->context;
}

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
        static TreeKinds kinds;
        kinds.Clear();
        bool physics = false;
        TreeCursor checked;
        if (!e->parked || !to.ActiveSelf() || to.GetTransform().Parent() ||
            !SameShape(from, to, kinds, physics) || !SamePhysics(from, to, true, kinds, checked)) {
            World::Get().Destroy(&to);  // changed since it was made: not a copy of the template any more
            continue;
        }
        TreeCursor copied;
        CopyTree(from, to, MappingOf(from, *e), true, kinds, copied);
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
