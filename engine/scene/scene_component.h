#pragma once
// SceneComponent: behaviour attached to a scene object. The engine calls its hooks in the frame
// order of the frame loop; all run on the main thread. Hooks may create, clone, activate,
// deactivate and destroy objects (destruction always waits for the end of the frame).

#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "engine/reflect/fields.h"
#include "engine/scene/ref.h"
#include "engine/scene/timed_routine.h"

namespace arena {

class SceneObject;
class Transform;
class Collider;
struct Contact;

/// The per-frame hook passes of the world. A component is in a pass only when its class, or a
/// base between it and SceneComponent, declares that pass's hook.
enum class FramePass : uint8_t { Frame, LateFrame, PhysicsStep };
inline constexpr size_t kFramePassCount = 3;
constexpr uint32_t FramePassBit(FramePass pass) { return 1u << static_cast<uint32_t>(pass); }
inline constexpr uint32_t kAllFramePasses = (1u << kFramePassCount) - 1;

class SceneComponent {
public:
    SceneComponent() = default;
    SceneComponent(const SceneComponent&) = delete;
    SceneComponent& operator=(const SceneComponent&) = delete;
    virtual ~SceneComponent();

    static const TypeInfo& StaticType();
    virtual const TypeInfo& GetType() const { return StaticType(); }

    SceneObject& Object() const { return *object; }
    Transform& GetTransform() const;
    const std::shared_ptr<LifeToken>& Life() const { return life; }

    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    /// Enabled and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;
    bool HasStarted() const { return started; }

    /// Defined in scene_object.h, which a caller includes: this header leaves the object
    /// declared, so a component's includers do not all recompile when SceneObject changes.
    template <typename T>
    T* GetComponent() const;

    /// Starts a routine owned by this component: it runs at once until its first wait. It ends
    /// when it returns, when stopped, or when the object is destroyed or deactivated.
    RoutineHandle StartRoutine(TimedRoutine routine);
    /// Stops a routine; safe from inside the routine itself (it ends at its next wait).
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

protected:
    /// Once, when the object is first active (fields are already loaded or cloned).
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    /// Once, before the first frame step that reaches the component.
    virtual void OnStart() {}
    virtual void OnFrame() {}
    virtual void OnLateFrame() {}
    /// Every fixed step (Time::FixedDeltaTime), before the physics world steps.
    virtual void OnPhysicsStep() {}
    /// Trigger and contact callbacks come after the physics step. They may destroy, deactivate,
    /// spawn and send; a destroyed party gets no further callbacks of that step.
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerStay(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnContactEnter(const Contact& contact) {}
    virtual void OnContactStay(const Contact& contact) {}
    virtual void OnContactExit(const Contact& contact) {}
    /// When the object or component is actually destroyed (end of frame), after OnDisable.
    virtual void OnDestroy() {}

private:
    friend class World;
    friend class SceneObject;
    friend struct HookCaller;
    friend class ComponentsByType;
    friend class RoutineRunner;
    SceneObject* object = nullptr;
    uint32_t framePasses = kAllFramePasses;  ///< FramePassBit of each pass it is in
    bool enabled = true;
    bool created = false;
    bool started = false;
    bool destroying = false;
    std::array<int32_t, kFramePassCount> passSlots{-1, -1, -1};  ///< slot in each world pass list
    int32_t typeGroup = -1;   ///< group and slot in the world's index by type
    int32_t typeSlot = -1;
    int32_t routineRecords = 0;  ///< records the routine runner holds for this component
    std::shared_ptr<LifeToken> life = std::make_shared<LifeToken>();
};

/// The frame passes a component class declares the hook of. A hook counts as not declared only
/// when the member T names is SceneComponent's own; whatever cannot be seen from here (a class
/// without ARENA_OBJECT hides its protected overrides, an overload set) counts as declared.
template <typename T>
    requires std::derived_from<T, SceneComponent>
struct MemberProbe<T> {
    using Inherited = void (SceneComponent::*)();
    static constexpr uint32_t declaredHooks =
        (requires { requires std::is_same_v<decltype(&T::OnFrame), Inherited>; } ? 0u : FramePassBit(FramePass::Frame)) |
        (requires { requires std::is_same_v<decltype(&T::OnLateFrame), Inherited>; } ? 0u
                                                                                     : FramePassBit(FramePass::LateFrame)) |
        (requires { requires std::is_same_v<decltype(&T::OnPhysicsStep), Inherited>; }
             ? 0u
             : FramePassBit(FramePass::PhysicsStep));
};

}  // namespace arena
