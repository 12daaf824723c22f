/*
 * Holds the parts of SceneComponent that go through its object or the world. Changes of the
 * enabled flag are reported to the world, and routines are handed to its runner with this
 * component as owner.
 */
#include "engine/scene/scene_component.h"

#include "engine/scene/world.h"

namespace arena {

const TypeInfo& SceneComponent::StaticType() {
    static const TypeInfo info = [] {
        TypeInfo t;
        t.name = "SceneComponent";
        t.kind = TypeKind::Component;
        return t;
    }();
    return info;
}
// The comma expression registers the type during static initialisation and yields true for the
// variable.
[[maybe_unused]] static const bool sceneComponentRegistered =
    (TypeRegistry::Register(SceneComponent::StaticType()), true);

SceneComponent::~SceneComponent() = default;

Transform& SceneComponent::GetTransform() const { return object->GetTransform(); }

bool SceneComponent::IsActiveAndEnabled() const { return enabled && object && object->ActiveInHierarchy(); }

void SceneComponent::SetEnabled(bool value) {
    if (enabled == value) return;
    enabled = value;
    // The flag is already changed when the world is told; an unattached component just stores it.
    if (object) World::Get().OnComponentEnabledChanged(*this);
}

RoutineHandle SceneComponent::StartRoutine(TimedRoutine routine) {
    return World::Get().Routines().Start(std::move(routine), this);
}

void SceneComponent::StopRoutine(RoutineHandle handle) { World::Get().Routines().Stop(handle); }

void SceneComponent::StopAllRoutines() { World::Get().Routines().StopAllOf(this); }

}  // namespace arena
