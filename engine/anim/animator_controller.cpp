/*
 * Describes the animator's data types to the field system, converts their two enums to and from
 * JSON names, and checks that a controller fits together. States, parameters and transitions refer
 * to each other by name, so a misspelt name stays a plain string until Validate looks it up.
 * StateIndex and ParameterIndex turn names into list positions, with -1 for none. CheckLoaded
 * passes Validate's findings on to its caller's list.
 */
#include "engine/anim/animator_controller.h"

#include <array>
#include <set>

#include "engine/scene/ref_fields.h"

namespace arena {

void AnimatorParameter::Describe(Fields<AnimatorParameter>& f) {
    f("name", &AnimatorParameter::name)("type", &AnimatorParameter::type)("defaultValue",
                                                                          &AnimatorParameter::defaultValue);
}

ARENA_REGISTER(AnimatorParameter)

void PartPose::Describe(Fields<PartPose>& f) {
    f("part", &PartPose::part)("position", &PartPose::position)("rotation", &PartPose::rotation)(
        "scale", &PartPose::scale)("tint", &PartPose::tint);
}

ARENA_REGISTER(PartPose)

void AnimatorState::Describe(Fields<AnimatorState>& f) {
    f("name", &AnimatorState::name)("length", &AnimatorState::length)("loop", &AnimatorState::loop)(
        "parts", &AnimatorState::parts);
}

ARENA_REGISTER(AnimatorState)

void AnimatorCondition::Describe(Fields<AnimatorCondition>& f) {
    f("parameter", &AnimatorCondition::parameter)("mode", &AnimatorCondition::mode)(
        "threshold", &AnimatorCondition::threshold);
}

ARENA_REGISTER(AnimatorCondition)

void AnimatorTransition::Describe(Fields<AnimatorTransition>& f) {
    f("from", &AnimatorTransition::from)("to", &AnimatorTransition::to)(
        "conditions", &AnimatorTransition::conditions)("afterLength", &AnimatorTransition::afterLength);
}

ARENA_REGISTER(AnimatorTransition)

void AnimatorController::Describe(Fields<AnimatorController>& f) {
    f("parameters", &AnimatorController::parameters)("states", &AnimatorController::states)(
        "transitions", &AnimatorController::transitions)("defaultState", &AnimatorController::defaultState);
}

ARENA_REGISTER(AnimatorController)

namespace {

// A name's position is its enum value, in both directions: "Float" at position 2 reads as the
// enumerator with value 2. The order here must follow the enum's.
constexpr std::array<std::string_view, 4> kTypeNames = {"Bool", "Int", "Float", "Trigger"};
constexpr std::array<std::string_view, 6> kModeNames = {"If",   "IfNot",  "Greater",
                                                        "Less", "Equals", "NotEqual"};

// Matching is exact, including case. On failure out keeps its old value, and the error lists every
// accepted name, for example: expected a parameter type (Bool, Int, Float, Trigger), got 'bool'.
template <typename E, size_t N>
bool ReadNamed(E& out, const Json& j, ReadContext& ctx, const std::array<std::string_view, N>& names,
               const char* what) {
    if (j.is_string()) {
        for (size_t i = 0; i < N; ++i) {
            if (names[i] == j.get_ref<const std::string&>()) {
                out = static_cast<E>(i);
                return true;
            }
        }
    }
    std::string list;
    for (std::string_view n : names) list += (list.empty() ? "" : ", ") + std::string(n);
    ctx.Error(std::string("expected ") + what + " (" + list + "), got " +
              (j.is_string() ? "'" + j.get<std::string>() + "'" : detail::JsonTypeName(j)));
    return false;
}

}  // namespace

std::string_view ParameterTypeName(AnimatorParameterType type) {
    // The remainder keeps the index inside the table whatever the value: 5 would give 5 % 4 = 1,
    // "Int".
    return kTypeNames[static_cast<size_t>(type) % kTypeNames.size()];
}

std::string_view ConditionModeName(AnimatorConditionMode mode) {
    return kModeNames[static_cast<size_t>(mode) % kModeNames.size()];
}

// Saved as the name and not the number, which is the only form Read accepts.
void FieldTraits<AnimatorParameterType>::Write(const AnimatorParameterType& v, Json& j) {
    j = std::string(ParameterTypeName(v));
}

bool FieldTraits<AnimatorParameterType>::Read(AnimatorParameterType& out, const Json& j, ReadContext& ctx) {
    return ReadNamed(out, j, ctx, kTypeNames, "a parameter type");
}

void FieldTraits<AnimatorConditionMode>::Write(const AnimatorConditionMode& v, Json& j) {
    j = std::string(ConditionModeName(v));
}

bool FieldTraits<AnimatorConditionMode>::Read(AnimatorConditionMode& out, const Json& j, ReadContext& ctx) {
    return ReadNamed(out, j, ctx, kModeNames, "a condition mode");
}

// The first match wins, so a second state of the same name cannot be reached by name; Validate
// reports such duplicates.
int AnimatorController::StateIndex(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::ParameterIndex(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

// The result is -1 only when there are no states. An empty default name means the first state, and
// so does an unknown one, so an animator can still start on a controller that Validate complains
// about.
int AnimatorController::DefaultStateIndex() const {
    if (states.empty()) return -1;
    const int named = defaultState.empty() ? 0 : StateIndex(defaultState);
    return named < 0 ? 0 : named;
}

// Collects every problem instead of stopping at the first; an empty result means none was found.
// Each message starts with the place, such as "transitions[2].conditions[0]".
std::vector<std::string> AnimatorController::Validate() const {
    std::vector<std::string> problems;
    // The views point at the names inside the controller, so no strings are copied; this holds
    // because nothing changes during the check.
    std::set<std::string_view> seen;
    for (size_t i = 0; i < parameters.size(); ++i) {
        const std::string at = "parameters[" + std::to_string(i) + "]";
        if (parameters[i].name.empty())
            problems.push_back(at + ": a parameter needs a name");
        else if (!seen.insert(parameters[i].name).second)
            problems.push_back(at + ": parameter '" + parameters[i].name + "' is declared twice");
    }
    // States and parameters are separate sets of names, so a state may share its name with a
    // parameter.
    seen.clear();
    for (size_t i = 0; i < states.size(); ++i) {
        const std::string at = "states[" + std::to_string(i) + "]";
        // The wildcard is reserved: a state called that could not be told apart from "any state"
        // as a transition's source.
        if (states[i].name.empty() || states[i].name == kAnyState)
            problems.push_back(at + ": a state needs a name other than '*'");
        else if (!seen.insert(states[i].name).second)
            problems.push_back(at + ": state '" + states[i].name + "' is declared twice");
        // Written as a negated comparison so that NaN is reported too; length < 0 would let it
        // pass. Zero is allowed.
        if (!(states[i].length >= 0)) problems.push_back(at + ".length: must be 0 or more seconds");
    }
    if (!defaultState.empty() && StateIndex(defaultState) < 0)
        problems.push_back("defaultState: no state named '" + defaultState + "'");
    for (size_t i = 0; i < transitions.size(); ++i) {
        const AnimatorTransition& t = transitions[i];
        const std::string at = "transitions[" + std::to_string(i) + "]";
        // Only the source may be the wildcard; the target below has to be a real state.
        if (t.from != kAnyState && StateIndex(t.from) < 0)
            problems.push_back(at + ".from: no state named '" + t.from + "'");
        if (StateIndex(t.to) < 0) problems.push_back(at + ".to: no state named '" + t.to + "'");
        for (size_t c = 0; c < t.conditions.size(); ++c) {
            const AnimatorCondition& cond = t.conditions[c];
            const std::string cat = at + ".conditions[" + std::to_string(c) + "]";
            const int p = ParameterIndex(cond.parameter);
            if (p < 0) {
                problems.push_back(cat + ": no parameter named '" + cond.parameter + "'");
                // Without a parameter there is no type to compare the mode with.
                continue;
            }
            const AnimatorParameterType type = parameters[static_cast<size_t>(p)].type;
            const bool flagMode =
                cond.mode == AnimatorConditionMode::If || cond.mode == AnimatorConditionMode::IfNot;
            const bool isFlag = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
            // Bools take If and IfNot, triggers only If, and Int and Float the four comparisons. A
            // trigger with IfNot passes the flagMode test but is turned down by the inner
            // exception; an Int with If fails on !flagMode.
            const bool fits = isFlag ? (flagMode && !(type == AnimatorParameterType::Trigger &&
                                                      cond.mode == AnimatorConditionMode::IfNot))
                                     : !flagMode;
            if (!fits)
                problems.push_back(cat + ": mode " + std::string(ConditionModeName(cond.mode)) +
                                   " does not fit the " + std::string(ParameterTypeName(type)) +
                                   " parameter '" + cond.parameter + "'");
        }
    }
    return problems;
}

void AnimatorController::CheckLoaded(std::vector<std::string>& problems) const {
    // Problems already in the list are kept. Validate returns its own vector, so its strings can
    // be moved out.
    for (std::string& p : Validate()) problems.push_back(std::move(p));
}

}  // namespace arena
