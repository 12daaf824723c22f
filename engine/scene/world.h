#pragma once
// World: owns every scene object and template, runs the component lifecycle, defers destruction
// and owns the routines. One per process; tests reset it.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/quaternion.h"
#include "engine/base/vector.h"
#include "engine/scene/components_by_type.h"
#include "engine/scene/routine_runner.h"
#include "engine/scene/scene_object.h"

namespace arena {

class World {
public:
    static World& Get();
    /// Destroys everything at once (no hooks run but OnDisable/OnDestroy of live components) and
    /// starts empty. Used at shutdown and by test fixtures.
    static void Reset();

    SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
    /// An object that is only ever cloned (asset templates); never receives hooks.
    SceneObject* CreateTemplate(std::string name);

    /// Deep copy of `source` and its children with every described field; references into the
    /// source tree are re-pointed into the copy. Hooks of the copy run once it is complete.
    SceneObject* Clone(const SceneObject& source, Transform* parent = nullptr);
    SceneObject* Clone(const SceneObject& source, Vector3 position, Quaternion rotation,
                       Transform* parent = nullptr);
    template <typename T>
    T* Clone(const T& sourceComponent, Vector3 position, Quaternion rotation, Transform* parent = nullptr);

    /// Destroys at the end of the frame, or `delay` seconds of game time later.
    void Destroy(SceneObject* object, float delay = 0);
    void Destroy(SceneComponent* component, float delay = 0);
    /// Carries out every due destruction now (the frame loop calls this after the frame).
    void ProcessDestroys();

    /// First component of type T on an active object, in creation order. Looks only at the
    /// components of classes that are a T, not at every object.
    template <typename T>
    T* FindFirstOfType(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> FindAllOfType(bool includeInactive = false) const;
    SceneObject* FindObject(std::string_view name) const;
    /// Root objects of the scene in creation order (templates excluded).
    std::vector<SceneObject*> RootObjects() const;
    size_t ObjectCount() const { return objects.size(); }

    // Frame steps, called by the frame loop.
    void RunStarts();
    void RunFrame();
    void RunLateFrame();
    void RunPhysicsStep();
    RoutineRunner& Routines() { return routines; }

    /// Objects not surviving scene loads are destroyed at once (scene loading).
    void DestroySceneObjects();

    bool InFrame() const { return inFrame; }
    void SetInFrame(bool v) { inFrame = v; }

    // Lifecycle plumbing used by SceneObject, SceneComponent and Transform.
    void OnComponentAttached(SceneComponent& c);
    void OnComponentEnabledChanged(SceneComponent& c);
    void RefreshActive(SceneObject& root);
    void StopRoutinesOf(SceneObject& object);

private:
    World() = default;
    struct PendingDestroy {
        Ref<SceneObject> object;
        Ref<SceneComponent> component;
        double dueTime;
    };
    SceneObject* NewObject(std::string name, bool asTemplate);
    SceneObject* CloneTree(const SceneObject& source, Transform* parent, CloneContext& ctx,
                           std::vector<SceneObject*>& made, std::vector<std::pair<SceneComponent*, const SceneComponent*>>& comps);
    void Activate(SceneObject& object);
    void Deactivate(SceneObject& object);
    void DestroyNow(SceneObject& object);
    void DestroyComponentNow(SceneComponent& c);
    void Compact();
    void Unlist(SceneComponent& c);
    template <typename Fn>
    void ForEachLive(FramePass pass, Fn&& fn);

    std::vector<std::unique_ptr<SceneObject>> objects;  ///< creation order
    /// Per frame pass, the components whose class declares its hook, in creation order; null = removed.
    std::array<std::vector<SceneComponent*>, kFramePassCount> passes;
    std::vector<Ref<SceneComponent>> pendingStart;  ///< destroyed ones read as empty
    ComponentsByType byType;
    std::vector<PendingDestroy> pendingDestroys;
    RoutineRunner routines;
    uint64_t nextInstanceId = 1;
    bool inFrame = false;
    bool needsCompact = false;
};

inline World& TheWorld() { return World::Get(); }

template <typename T>
T* World::FindFirstOfType(bool includeInactive) const {
    return byType.FindFirst<T>(includeInactive);
}

template <typename T>
std::vector<T*> World::FindAllOfType(bool includeInactive) const {
    return byType.FindAll<T>(includeInactive);
}

template <typename T>
T* World::Clone(const T& sourceComponent, Vector3 position, Quaternion rotation, Transform* parent) {
    const SceneObject& src = sourceComponent.Object();
    int index = src.ComponentIndex(&sourceComponent);
    SceneObject* copy = Clone(src, position, rotation, parent);
    return static_cast<T*>(copy->Components()[static_cast<size_t>(index)].get());
}

/// Shorthands for game code.
inline void Destroy(SceneObject* object, float delay = 0) { World::Get().Destroy(object, delay); }
inline void Destroy(SceneComponent* component, float delay = 0) { World::Get().Destroy(component, delay); }
template <typename T>
T* FindFirstOfType(bool includeInactive = false) {
    return World::Get().FindFirstOfType<T>(includeInactive);
}

}  // namespace arena
