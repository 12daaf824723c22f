/*
 * Owns the scene's objects and templates and drives the hooks of their components. An attached
 * component is listed by frame pass and, outside templates, by type; once its object is active it
 * gets OnCreate and OnEnable and is queued for RunStarts, and only after OnStart do the frame
 * passes call it. Destroy merely queues a request, which ProcessDestroys carries out when due.
 * Freed objects and components leave null slots, so stored indices stay valid until Compact closes
 * the gaps and renumbers.
 */
#include "engine/scene/world.h"

#include <algorithm>
#include <cassert>

#include "engine/base/log.h"
#include "engine/base/static_reset.h"
#include "engine/base/time.h"

namespace arena {
namespace {
// The bool exists so that the Add call runs during static initialisation.
[[maybe_unused]] const bool resetRegistered =
    StaticResets::Add([] { World::Reset(); }, StaticResets::Phase::World);

// Field descriptions address the most-derived object, which need not start at its
// SceneComponent base.
void CopyComponentFields(SceneComponent& copy, const SceneComponent& src, CloneContext& ctx) {
    CopyFields(src.GetType(), dynamic_cast<void*>(&copy), dynamic_cast<const void*>(&src), ctx);
}
}  // namespace

World& World::Get() {
    // Never destroyed: components must not run at static destruction time. Reset() empties it.
    static World* world = new World();
    return *world;
}

void World::Reset() {
    World& w = Get();
    w.inFrame = false;
    // Everything goes: scene objects, survivors and templates.
    for (size_t i = 0; i < w.objects.size(); ++i) {
        // Only roots are destroyed here, as DestroyNow takes their children along. The loop
        // rereads the size, so objects created by destroy hooks are reached too.
        SceneObject* o = w.objects[i].get();
        if (o && !o->transform.parent) w.DestroyNow(*o);
    }
    w.routines.Clear();
    w.objects.clear();
    for (auto& list : w.passes) list.clear();
    w.pendingStart.clear();
    w.pendingDestroys.clear();
    w.byType.Clear();
    w.needsCompact = false;
}

// `worldSlot` is the object's index in `objects`, which DestroyNow uses to free it and Compact
// rewrites. The object starts inactive, so no hook can run before a RefreshActive call.
SceneObject* World::NewObject(std::string name, bool asTemplate) {
    auto obj = std::unique_ptr<SceneObject>(new SceneObject(std::move(name), nextInstanceId++));
    obj->isTemplate = asTemplate;
    obj->worldSlot = static_cast<int32_t>(objects.size());
    SceneObject* raw = obj.get();
    objects.push_back(std::move(obj));
    return raw;
}

SceneObject* World::CreateObject(std::string name, Transform* parent) {
    SceneObject* o = NewObject(std::move(name), parent && parent->Object().isTemplate);
    // SetParent calls RefreshActive itself; the flag holds activation back until the object is
    // fully linked.
    o->building = true;
    if (parent) o->transform.SetParent(parent, false);
    o->building = false;
    RefreshActive(*o);
    return o;
}

SceneObject* World::CreateTemplate(std::string name) { return NewObject(std::move(name), true); }

// Templates enter the pass lists too, but they never become active, so no hook is called on them.
// On an inactive object the method stops after the listing, and Activate runs the hooks later.
void World::OnComponentAttached(SceneComponent& c) {
    for (size_t p = 0; p < kFramePassCount; ++p) {
        if (!(c.framePasses & FramePassBit(static_cast<FramePass>(p)))) continue;
        c.passSlots[p] = static_cast<int32_t>(passes[p].size());
        passes[p].push_back(&c);
    }
    SceneObject& o = *c.object;
    if (!o.isTemplate) byType.Add(c);
    if (!o.activeInHierarchy) return;
    c.created = true;
    c.OnCreate();
    // Tested again because OnCreate may have disabled the component, deactivated the object or
    // asked for destruction.
    if (c.enabled && o.activeInHierarchy && !c.destroying) {
        c.OnEnable();
        if (!c.started) pendingStart.push_back(&c);
    }
}

void World::OnComponentEnabledChanged(SceneComponent& c) {
    SceneObject& o = *c.object;
    if (!o.activeInHierarchy || !c.created || c.destroying) return;
    if (c.enabled) {
        c.OnEnable();
        // Disabling and enabling again before the first start queues the component twice;
        // RunStarts skips the second entry because `started` is set by then.
        if (!c.started) pendingStart.push_back(&c);
    } else {
        c.OnDisable();
    }
}

// Brings an object and its subtree in line with its own flag and its parent's state; a root counts
// as having an active parent. The flag changes before the hooks run, so a nested call that finds
// the same state does not repeat them.
void World::RefreshActive(SceneObject& object) {
    bool parentActive = object.transform.parent ? object.transform.parent->object.activeInHierarchy : true;
    bool should = object.activeSelf && parentActive && !object.isTemplate && !object.building;
    if (should != object.activeInHierarchy) {
        object.activeInHierarchy = should;
        if (should)
            Activate(object);
        else
            Deactivate(object);
    }
    // Children follow (copy: hooks may re-parent).
    std::vector<Transform*> kids = object.transform.children;
    for (Transform* child : kids)
        if (child->parent == &object.transform) RefreshActive(child->object);
}

void World::Activate(SceneObject& object) {
    // Only the components there now: one a hook adds meanwhile is created and enabled as it is
    // attached, since the object is already active.
    const size_t count = object.components.size();
    for (size_t i = 0; i < count; ++i) {
        SceneComponent& c = *object.components[i];
        if (!object.activeInHierarchy) return;
        if (c.destroying) continue;
        if (!c.created) {
            c.created = true;
            c.OnCreate();
        }
        if (c.enabled && object.activeInHierarchy) {
            c.OnEnable();
            if (!c.started) pendingStart.push_back(&c);
        }
    }
}

// Routines of the whole object end here and do not resume when it is activated again. Disabling a
// single component through OnComponentEnabledChanged stops none.
void World::Deactivate(SceneObject& object) {
    StopRoutinesOf(object);
    for (size_t i = 0; i < object.components.size(); ++i) {
        SceneComponent& c = *object.components[i];
        if (c.created && c.enabled && !c.destroying) c.OnDisable();
    }
}

void World::StopRoutinesOf(SceneObject& object) {
    for (const auto& c : object.components) routines.StopAllOf(c.get());
}

SceneObject* World::Clone(const SceneObject& source, Transform* parent) {
    CloneContext ctx;
    std::vector<SceneObject*> made;
    std::vector<std::pair<SceneComponent*, const SceneComponent*>> comps;
    SceneObject* root = CloneTree(source, parent, ctx, made, comps);
    // Fields are copied once the whole tree exists so that inside references can be re-pointed.
    for (auto& [copy, src] : comps) CopyComponentFields(*copy, *src, ctx);
    // Cleared for the whole tree before the refresh, so that activation reaches all levels,
    // parents first, with fields already copied.
    for (SceneObject* o : made) o->building = false;
    RefreshActive(*root);
    return root;
}

SceneObject* World::Clone(const SceneObject& source, Vector3 position, Quaternion rotation, Transform* parent) {
    CloneContext ctx;
    std::vector<SceneObject*> made;
    std::vector<std::pair<SceneComponent*, const SceneComponent*>> comps;
    SceneObject* root = CloneTree(source, parent, ctx, made, comps);
    // The pose is in world space and is set before activation, so OnCreate already sees the final
    // place.
    root->transform.SetPositionAndRotation(position, rotation);
    for (auto& [copy, src] : comps) CopyComponentFields(*copy, *src, ctx);
    for (SceneObject* o : made) o->building = false;
    RefreshActive(*root);
    return root;
}

SceneObject* World::CloneTree(const SceneObject& source, Transform* parent, CloneContext& ctx,
                              std::vector<SceneObject*>& made,
                              std::vector<std::pair<SceneComponent*, const SceneComponent*>>& comps) {
    // Only the new parent decides this: a template cloned outside any template becomes a live
    // object.
    bool asTemplate = parent && parent->object.isTemplate;
    SceneObject* o = NewObject(source.name, asTemplate);
    o->building = true;
    made.push_back(o);
    o->tag = source.tag;
    o->layer = source.layer;
    o->activeSelf = source.activeSelf;
    ctx.Add(&source, o);
    ctx.Add(&source.transform, &o->transform);
    if (parent) {
        // Linked by hand, since SetParent would also refresh the active state; the local pose is
        // copied just below.
        o->transform.parent = parent;
        parent->children.push_back(&o->transform);
    }
    o->transform.localPosition = source.transform.localPosition;
    o->transform.localRotation = source.transform.localRotation;
    o->transform.localScale = source.transform.localScale;
    for (const auto& sc : source.components) {
        const TypeInfo& type = sc->GetType();
        if (type.IsAbstract()) {
            Log::Error("Cannot clone component {} of {}: its type cannot be created", type.name, source.name);
            continue;
        }
        // The object is still building and so inactive: attaching runs no hooks, and `enabled` can
        // be set before any of them looks at it.
        SceneComponent* c = o->AddComponent(type);
        c->enabled = sc->enabled;
        ctx.Add(sc.get(), c);
        comps.emplace_back(c, sc.get());
    }
    for (Transform* child : source.transform.children) CloneTree(child->object, &o->transform, ctx, made, comps);
    return o;
}

// An immediate request sets `destroying` at once, so repeated calls are ignored. A delayed one
// leaves it clear, so an immediate request can still overtake it. At time 10 a delay of 2.5 is due
// at 12.5; a negative delay counts as 0.
void World::Destroy(SceneObject* object, float delay) {
    if (!object || object->destroying) return;
    if (delay <= 0) object->destroying = true;
    pendingDestroys.push_back({Ref<SceneObject>(object), {}, Time::TimeSinceStart() + std::max(0.0f, delay)});
}

void World::Destroy(SceneComponent* component, float delay) {
    if (!component || component->destroying) return;
    if (delay <= 0) component->destroying = true;
    pendingDestroys.push_back({{}, Ref<SceneComponent>(component), Time::TimeSinceStart() + std::max(0.0f, delay)});
}

void World::ProcessDestroys() {
    // Destroy hooks may ask for more destruction; those run in the same pass. The bound guards
    // against hooks that keep re-creating and destroying objects forever.
    for (int round = 0; round < 64 && !pendingDestroys.empty(); ++round) {
        double now = Time::TimeSinceStart();
        std::vector<PendingDestroy> due;
        std::vector<PendingDestroy> later;
        // The queue is split and replaced before any hook runs, so requests made by hooks land in
        // the new queue and are examined in the next round.
        for (auto& p : pendingDestroys) (p.dueTime <= now ? due : later).push_back(std::move(p));
        pendingDestroys = std::move(later);
        if (due.empty()) break;
        for (auto& p : due) {
            // Both references are empty when an earlier entry, such as the parent's, has already
            // freed the target.
            if (SceneObject* o = p.object.Get()) {
                o->destroying = true;
                DestroyNow(*o);
            } else if (SceneComponent* c = p.component.Get()) {
                c->destroying = true;
                DestroyComponentNow(*c);
            }
        }
    }
    Compact();
}

void World::DestroyNow(SceneObject& object) {
    object.destroying = true;
    // Disable the whole tree first, then OnDestroy everywhere, then free it.
    if (object.activeInHierarchy) {
        // Cleared directly because `activeSelf` may still be true. The children then find an
        // inactive parent in RefreshActive and are disabled in turn.
        object.activeInHierarchy = false;
        Deactivate(object);
        std::vector<Transform*> kids = object.transform.children;
        for (Transform* k : kids) {
            k->object.destroying = true;
            RefreshActive(k->object);
        }
    }
    StopRoutinesOf(object);
    for (size_t i = 0; i < object.components.size(); ++i) {
        SceneComponent& c = *object.components[i];
        c.destroying = true;
        if (c.created) c.OnDestroy();
    }
    while (!object.transform.children.empty()) DestroyNow(object.transform.children.back()->object);
    if (Transform* p = object.transform.parent) {
        // From the back: a tree is destroyed last child first, so this is one step each.
        auto& siblings = p->children;
        auto at = std::find(siblings.rbegin(), siblings.rend(), &object.transform);
        // A reverse iterator's base is one past its element, hence the step: in [A, B, C] with
        // `at` on C, next(at).base() points to C itself.
        if (at != siblings.rend()) siblings.erase(std::next(at).base());
        object.transform.parent = nullptr;
    }
    for (auto& c : object.components) {
        // Stopped a second time, as an OnDestroy hook may have started new routines.
        routines.StopAllOf(c.get());
        Unlist(*c);
        byType.Remove(*c);
    }
    // Frees the object; its pending starts read as empty from here on.
    assert(objects[static_cast<size_t>(object.worldSlot)].get() == &object && "object slot out of step");
    objects[static_cast<size_t>(object.worldSlot)].reset();
    needsCompact = true;
}

void World::DestroyComponentNow(SceneComponent& c) {
    SceneObject& o = *c.object;
    routines.StopAllOf(&c);
    if (c.created && c.enabled && o.activeInHierarchy) c.OnDisable();
    if (c.created) c.OnDestroy();
    // The slots to clear are stored in the component, so this must come before the erase that
    // frees it.
    Unlist(c);
    byType.Remove(c);
    auto& list = o.components;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; }), list.end());
    needsCompact = true;
}

// Moves entries and rewrites their stored indices: [A, null, B] becomes [A, B] and B's slot goes
// from 2 to 1. It must therefore not run inside a ForEachLive walk, which would skip entries or
// read past the end.
void World::Compact() {
    if (!needsCompact) return;
    needsCompact = false;
    objects.erase(std::remove(objects.begin(), objects.end(), nullptr), objects.end());
    for (size_t i = 0; i < objects.size(); ++i) objects[i]->worldSlot = static_cast<int32_t>(i);
    for (size_t p = 0; p < kFramePassCount; ++p) {
        auto& list = passes[p];
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
        for (size_t i = 0; i < list.size(); ++i) list[i]->passSlots[p] = static_cast<int32_t>(i);
    }
    byType.Compact();
    // Starts of freed components are dropped here, once per pass, not searched for per destroy.
    std::erase_if(pendingStart, [](const Ref<SceneComponent>& c) { return !c; });
}

void World::Unlist(SceneComponent& c) {
    // A null slot keeps a running pass's indices valid; Compact closes the gaps.
    for (size_t p = 0; p < kFramePassCount; ++p) {
        if (c.passSlots[p] < 0) continue;
        passes[p][static_cast<size_t>(c.passSlots[p])] = nullptr;
        c.passSlots[p] = -1;
    }
}

void World::DestroySceneObjects() {
    // Gathered first, because destroy hooks may add objects and so grow the list being walked.
    std::vector<SceneObject*> doomed;
    for (const auto& o : objects)
        if (o && !o->isTemplate && !o->transform.parent && !o->surviveSceneLoads) doomed.push_back(o.get());
    for (SceneObject* o : doomed) DestroyNow(*o);
    Compact();
}

void World::RunStarts() {
    while (!pendingStart.empty()) {
        std::vector<Ref<SceneComponent>> batch;
        batch.swap(pendingStart);
        // An entry skipped for being disabled or inactive is not lost: enabling or activating
        // queues the component again. Starts queued by an OnStart go into the fresh list and run
        // in the next turn of the outer loop, within this same call.
        for (const Ref<SceneComponent>& ref : batch) {
            // A component freed since it was queued (or by an earlier OnStart) reads as empty.
            SceneComponent* c = ref.Get();
            if (!c) continue;
            // An object that asked for its own destruction in OnCreate (a duplicate singleton) never starts.
            if (c->started || !c->IsActiveAndEnabled() || c->destroying || c->object->destroying) continue;
            // Set before the call, so a hook that toggles its own component does not queue it
            // again.
            c->started = true;
            c->OnStart();
        }
    }
}

template <typename Fn>
void World::ForEachLive(FramePass pass, Fn&& fn) {
    // Components added during the pass wait for the next one; removed ones leave a null slot.
    // Indexed, not iterated: a hook may add components and so grow the list.
    const auto& list = passes[static_cast<size_t>(pass)];
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        SceneComponent* c = list[i];
        // Checked at the moment of the call, so a component disabled by an earlier hook in this
        // pass is already left out.
        if (c && c->started && c->enabled && c->object->activeInHierarchy) fn(*c);
    }
}

void World::RunFrame() {
    ForEachLive(FramePass::Frame, [](SceneComponent& c) { c.OnFrame(); });
}

void World::RunLateFrame() {
    ForEachLive(FramePass::LateFrame, [](SceneComponent& c) { c.OnLateFrame(); });
}

void World::RunPhysicsStep() {
    ForEachLive(FramePass::PhysicsStep, [](SceneComponent& c) { c.OnPhysicsStep(); });
}

// Returns the oldest match, since the list keeps creation order. Inactive objects are found as
// well.
SceneObject* World::FindObject(std::string_view name) const {
    for (const auto& o : objects)
        if (o && !o->isTemplate && !o->destroying && o->name == name) return o.get();
    return nullptr;
}

// Inactive objects and those waiting for destruction are included.
std::vector<SceneObject*> World::RootObjects() const {
    std::vector<SceneObject*> out;
    for (const auto& o : objects)
        if (o && !o->isTemplate && !o->transform.parent) out.push_back(o.get());
    return out;
}

}  // namespace arena
