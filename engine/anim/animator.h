#pragma once
// Animator: runs an AnimatorController on a model. Game code writes parameters (by name) and the
// animator moves between states each frame; the client shows the current state's pose. Names the
// controller does not declare, and values of the wrong type, are ignored with one warning per
// controller and name, so a model authored without some parameter never stops the game.
//
// A trigger stays set until a transition that tests it is taken (which resets it) or game code
// resets it; each set is consumed by one transition at most.

#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/reflect/fields.h"
#include "engine/scene/scene_component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_ref.h"

namespace arena {

class Animator : public SceneComponent {
    ARENA_OBJECT(Animator, SceneComponent)
public:
    AnimatorController* controller = nullptr;  ///< "@Name"; none: every parameter is unknown
    float speed = 1;                           ///< playback rate of every state, 0 and up
    Ref<Transform> root;                       ///< parts are found below it; none: this object

    bool HasParameter(std::string_view name) const;
    bool GetBool(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    /// True while a trigger is set and not yet consumed.
    bool GetTrigger(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    void SetInteger(std::string_view name, int value);
    void SetFloat(std::string_view name, float value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);

    /// The id of a parameter name: the same in every controller for the whole run. Code that
    /// writes parameters every frame keeps the ids and skips the lookup by name.
    static int ParameterId(std::string_view name);
    bool GetBool(int id) const;
    int GetInteger(int id) const;
    float GetFloat(int id) const;
    void SetBool(int id, bool value);
    void SetInteger(int id, int value);
    void SetFloat(int id, float value);
    void SetTrigger(int id);

    /// Enters a state from its start at once (whatever the transitions say).
    void Play(std::string_view stateName);
    /// The current state; null without a controller or states.
    const AnimatorState* CurrentState() const;
    std::string_view CurrentStateName() const;
    bool IsInState(std::string_view stateName) const { return CurrentStateName() == stateName; }
    /// Seconds (scaled by `speed`) since the current state was entered.
    float StateTime() const { return stateTime; }
    /// Share of the state's length played: grows past 1 for a held state, wraps for a loop.
    float NormalizedTime() const;

    /// Advances the state time by dt * speed, then takes the first transition whose conditions
    /// hold. Called every frame with the frame time; tests and tools may call it directly.
    void Step(float dt);

    /// One part of the current pose, for the client: draw `part` at its rest local pose
    /// changed by these values.
    struct PosedPart {
        Transform* part = nullptr;
        Vector3 position;
        Quaternion rotation;
        Vector3 scale = Vector3::One();
        Color tint = Color::White();
    };
    /// The current state's parts that exist below the root (missing ones are skipped).
    std::vector<PosedPart> CurrentPose() const;

    static void Describe(Fields<Animator>& f);

protected:
    void OnCreate() override;
    void OnFrame() override;

private:
    struct Value {
        bool flag = false;  ///< bools and triggers
        int integer = 0;
        float number = 0;
    };
    /// Parameter values follow the controller; a changed controller starts again from its defaults.
    void Bind() const;
    /// The value of a parameter of this type, or null (with the warning) when there is none.
    Value* Find(std::string_view name, AnimatorParameterType type) const;
    Value* Find(int id, AnimatorParameterType type) const;
    /// The value at a parameter index when of this type; warns (once) otherwise.
    Value* At(int index, std::string_view name, AnimatorParameterType type) const;
    bool Holds(const AnimatorCondition& c) const;
    void Enter(int state);

    mutable const AnimatorController* bound = nullptr;
    mutable std::vector<Value> values;
    /// The bound controller's parameter index by name id, -1 for none, kUnresolved until asked.
    mutable std::vector<int> indexById;
    static constexpr int kUnresolved = -2;
    mutable int stateIndex = -1;
    float stateTime = 0;
};

}  // namespace arena
