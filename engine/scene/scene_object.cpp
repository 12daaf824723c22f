/*
 * Implements the scene object's own state and its list of components, and tells the world about
 * changes that affect it. Both ways of adding a component end in Attach, which takes ownership and
 * then announces the component.
 */
#include "engine/scene/scene_object.h"

#include <cassert>

#include "engine/scene/world.h"

namespace arena {

SceneObject::SceneObject(std::string objectName, uint64_t id) : name(std::move(objectName)), instanceId(id) {}

SceneObject::~SceneObject() = default;

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
    return World::Get().CreateObject(std::move(name), parent);
}

void SceneObject::SetLayer(int l) {
    assert(l >= 0 && l < 32 && "physics layers are 0-31");
    layer = l;
}

void SceneObject::SetActive(bool active) {
    // Only a real change of the object's own flag makes the world refresh the active state.
    if (activeSelf == active) return;
    activeSelf = active;
    World::Get().RefreshActive(*this);
}

void SceneObject::SetSurviveSceneLoads(bool survive) {
    // Survival is a property of the whole tree: it is kept on the root.
    SceneObject& root = transform.Root()->Object();
    root.surviveSceneLoads = survive;
}

void SceneObject::Attach(std::unique_ptr<SceneComponent> component, uint32_t framePasses) {
    component->object = this;
    // Bits beyond the known passes are dropped: 13 (binary 1101) becomes 5, which is Frame and
    // PhysicsStep.
    component->framePasses = framePasses & kAllFramePasses;
    // Taken before the move below empties the pointer. The world is told last, when the component
    // already has its owner and its place in the list.
    SceneComponent& c = *component;
    components.push_back(std::move(component));
    World::Get().OnComponentAttached(c);
}

SceneComponent* SceneObject::AddComponent(const TypeInfo& type) {
    if (type.kind != TypeKind::Component || type.IsAbstract()) return nullptr;
    void* p = type.create();
    // A cast from void* does not adjust the address, so each toBase step moves p up one base until
    // it points at the SceneComponent part.
    for (const TypeInfo* t = &type; t->Base(); t = t->Base()) p = t->toBase(p);
    auto* c = static_cast<SceneComponent*>(p);
    // `create` makes exactly `type`, so its hooks are the ones registered with it.
    Attach(std::unique_ptr<SceneComponent>(c), type.declaredHooks);
    return c;
}

int SceneObject::ComponentIndex(const SceneComponent* c) const {
    // The index is the order of attachment, found by a linear search; -1 means the component is
    // not on this object.
    for (size_t i = 0; i < components.size(); ++i)
        if (components[i].get() == c) return static_cast<int>(i);
    return -1;
}

}  // namespace arena

#include "engine/scene/ref_fields.h"

namespace arena::detail {
const std::string& ObjectNameOf(const SceneObject* o) { return o->Name(); }
const std::string& TypeNameForRef(const SceneObject*) {
    static const std::string n = "SceneObject";
    return n;
}
const std::string& TypeNameForRef(const Transform*) {
    static const std::string n = "Transform";
    return n;
}
}  // namespace arena::detail
