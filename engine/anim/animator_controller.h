#pragma once
// AnimatorController: the authored state machine an Animator runs. Parameters are named values
// game code writes; states are what the model shows (a pose of named parts, a length); transitions
// move between states when all their conditions hold.
//
//   {"type": "AnimatorController", "name": "Character", "defaultState": "Idle",
//    "parameters": [{"name": "IsDead", "type": "Bool"}, {"name": "MoveSpeed", "type": "Float"},
//                   {"name": "Hit", "type": "Trigger"}],
//    "states": [{"name": "Idle", "length": 1, "loop": true},
//               {"name": "Run", "length": 0.6, "loop": true,
//                "parts": [{"part": "Body", "position": [0, 0.1, 0], "rotation": [10, 0, 0]}]},
//               {"name": "Flinch", "length": 0.3, "parts": [{"part": "Body", "tint": "#FF8080"}]},
//               {"name": "Dead", "length": 1}],
//    "transitions": [
//      {"from": "*", "to": "Dead", "conditions": [{"parameter": "IsDead", "mode": "If"}]},
//      {"from": "Idle", "to": "Run", "conditions": [{"parameter": "MoveSpeed", "mode": "Greater",
//      "threshold": 0.1}]},
//      {"from": "*", "to": "Flinch", "conditions": [{"parameter": "Hit", "mode": "If"}]},
//      {"from": "Flinch", "to": "Idle", "afterLength": true}]}
//
// Transitions are tried in the order written, one per step: "*" leaves any state (but never
// re-enters the one it is in), `afterLength` waits until the state has played its length.

#include <string>
#include <string_view>
#include <vector>

#include "engine/base/color.h"
#include "engine/base/vector.h"
#include "engine/reflect/data_asset.h"

namespace arena {

enum class AnimatorParameterType { Bool, Int, Float, Trigger };
/// If / IfNot test bools and triggers (a trigger only with If); the others compare numbers.
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

std::string_view ParameterTypeName(AnimatorParameterType type);
std::string_view ConditionModeName(AnimatorConditionMode mode);

template <>
struct FieldTraits<AnimatorParameterType> {
    static bool Read(AnimatorParameterType& out, const Json& j, ReadContext& ctx);
    static void Write(const AnimatorParameterType& v, Json& j);
    static void Copy(AnimatorParameterType& d, const AnimatorParameterType& s, CloneContext&) { d = s; }
};
template <>
struct FieldTraits<AnimatorConditionMode> {
    static bool Read(AnimatorConditionMode& out, const Json& j, ReadContext& ctx);
    static void Write(const AnimatorConditionMode& v, Json& j);
    static void Copy(AnimatorConditionMode& d, const AnimatorConditionMode& s, CloneContext&) { d = s; }
};

struct AnimatorParameter {
    ARENA_RECORD(AnimatorParameter, void)
public:
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultValue = 0;  ///< bools and triggers: non-zero is set; ints are rounded
    static void Describe(Fields<AnimatorParameter>& f);
};

/// How one named part of the model differs from its rest pose in a state.
struct PartPose {
    ARENA_RECORD(PartPose, void)
public:
    std::string part;                ///< path below the animator's root ("Body/Head"); "" = the root
    Vector3 position;                ///< added to the rest local position
    Vector3 rotation;                ///< Euler degrees applied after the rest local rotation
    Vector3 scale = Vector3::One();  ///< multiplies the rest local scale
    Color tint = Color::White();     ///< multiplies the part's renderer colours
    static void Describe(Fields<PartPose>& f);
};

struct AnimatorState {
    ARENA_RECORD(AnimatorState, void)
public:
    std::string name;
    float length = 1;   ///< seconds the state's clip lasts at speed 1
    bool loop = false;  ///< the clip repeats (else it holds its end)
    std::vector<PartPose> parts;
    static void Describe(Fields<AnimatorState>& f);
};

struct AnimatorCondition {
    ARENA_RECORD(AnimatorCondition, void)
public:
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
    static void Describe(Fields<AnimatorCondition>& f);
};

struct AnimatorTransition {
    ARENA_RECORD(AnimatorTransition, void)
public:
    std::string from;  ///< a state name, or "*" for any state
    std::string to;
    std::vector<AnimatorCondition> conditions;  ///< all must hold; none: always
    bool afterLength = false;                   ///< only once `from` has played its length
    static void Describe(Fields<AnimatorTransition>& f);
};

class AnimatorController : public DataAsset {
    ARENA_OBJECT(AnimatorController, DataAsset)
public:
    static constexpr std::string_view kAnyState = "*";

    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;  ///< empty: the first state

    /// Index of a state or parameter by name; -1 when there is none.
    int StateIndex(std::string_view name) const;
    int ParameterIndex(std::string_view name) const;
    /// The state an animator starts in; -1 without states.
    int DefaultStateIndex() const;

    /// Unknown names, duplicate names and modes that do not fit their parameter's type.
    std::vector<std::string> Validate() const;
    void CheckLoaded(std::vector<std::string>& problems) const override;

    static void Describe(Fields<AnimatorController>& f);
};

}  // namespace arena
