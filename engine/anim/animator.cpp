/*
 * Keeps one animator's parameter values and current state, and moves that state along the
 * transitions its controller lists. The values sit in a vector parallel to the controller's
 * parameters, so one index serves both. Reads and writes of parameters, and every query of the
 * current state, go through Bind first, which starts afresh when the controller pointer has
 * changed. Each frame Step advances the state's clock and takes at most one transition, judged by
 * the values written so far. CurrentPose only reports the resulting part poses and moves nothing.
 * Parameter ids and the record of warnings already given are shared by all animators.
 */
#include "engine/anim/animator.h"

#include <cmath>
#include <set>
#include <unordered_map>

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/base/static_reset.h"
#include "engine/base/time.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"

namespace arena {

void Animator::Describe(Fields<Animator>& f) {
    f("controller", &Animator::controller)("speed", &Animator::speed)("root", &Animator::root);
}

ARENA_REGISTER(Animator)

namespace {

/// "controller/name" pairs already warned about: a per-frame write must not flood the log.
std::set<std::string, std::less<>>& Warned() {
    static std::set<std::string, std::less<>> warned;
    return warned;
}
// Clearing the set on a static reset lets the same names warn again afterwards. The constant
// exists only so that the registration runs during static initialisation.
[[maybe_unused]] const bool registered = StaticResets::Add([] { Warned().clear(); });

// The key leaves out the kind of problem, so a name gets one warning per controller name whether
// it is missing or of the wrong type. Without a controller the key starts with the slash, as in
// "/Run".
void WarnOnce(const AnimatorController* controller, std::string_view name, std::string_view what) {
    std::string key = (controller ? controller->Name() : std::string()) + "/" + std::string(name);
    if (!Warned().insert(key).second) return;
    Log::Warning("[Animator] {} {} in controller '{}'", what, text::ForLog(name),
                 controller ? controller->Name() : std::string("(none)"));
}

/// Interned parameter names; ids are never given back, so ids kept in statics stay right.
struct ParameterNames {
    // An id is a position in this vector, and ids is the reverse map; the two must grow together.
    std::vector<std::string> byId;
    std::unordered_map<std::string, int> ids;
};
ParameterNames& Names() {
    static ParameterNames names;
    return names;
}

}  // namespace

int Animator::ParameterId(std::string_view name) {
    ParameterNames& n = Names();
    std::string key(name);
    if (auto it = n.ids.find(key); it != n.ids.end()) return it->second;
    // The size before the push is the new name's position: the first name asked for gets 0, the
    // next new one 1.
    const int id = static_cast<int>(n.byId.size());
    // This copy has to come before the key is moved into the map.
    n.byId.push_back(key);
    n.ids.emplace(std::move(key), id);
    return id;
}

// Binding here puts the animator in its default state before its first frame.
void Animator::OnCreate() {
    Bind();
}

void Animator::OnFrame() {
    Step(Time::DeltaTime());
}

void Animator::Bind() const {
    // An unchanged pointer ends the call at once, which keeps it cheap for every accessor. Only
    // the pointer is compared, so a bound controller's parameter list must keep its size and
    // order, or values no longer lines up with it.
    if (bound == controller && (controller || values.empty())) return;
    bound = controller;
    values.clear();
    // The cached indexes refer to the previous controller's parameters and mean nothing for the
    // new one.
    indexById.clear();
    stateIndex = -1;
    if (!controller) return;
    for (const AnimatorParameter& p : controller->parameters) {
        Value v;
        // One default fills all three forms, and At later allows access only through the declared
        // type. A default of 0.6 gives flag true, integer 1 and number 0.6.
        v.flag = p.defaultValue != 0;
        v.integer = static_cast<int>(std::lround(p.defaultValue));
        v.number = p.defaultValue;
        values.push_back(v);
    }
    stateIndex = controller->DefaultStateIndex();
}

Animator::Value* Animator::Find(std::string_view name, AnimatorParameterType type) const {
    Bind();
    const int index = controller ? controller->ParameterIndex(name) : -1;
    if (index < 0) {
        WarnOnce(controller, name, "no parameter");
        return nullptr;
    }
    return At(index, name, type);
}

Animator::Value* Animator::Find(int id, AnimatorParameterType type) const {
    Bind();
    const std::vector<std::string>& names = Names().byId;
    // An id that was never handed out has no name to report, so it is refused without a warning.
    if (id < 0 || static_cast<size_t>(id) >= names.size()) return nullptr;
    // Names can be interned after binding, so the cache grows on demand: with 5 slots and 10 known
    // names, id 7 extends it to 10, the new slots unresolved. The reference below must be taken
    // after this, since resizing may move the elements.
    if (indexById.size() <= static_cast<size_t>(id)) indexById.resize(names.size(), kUnresolved);
    int& index = indexById[static_cast<size_t>(id)];
    if (index == kUnresolved) {
        index = controller ? controller->ParameterIndex(names[static_cast<size_t>(id)]) : -1;
        // Warned once here; later writes of a missing name cost nothing.
        if (index < 0) WarnOnce(controller, names[static_cast<size_t>(id)], "no parameter");
    }
    // The type is checked on every call, cached index or not, because one id can be used with
    // accessors of different types.
    return index < 0 ? nullptr : At(index, names[static_cast<size_t>(id)], type);
}

// Needs a controller that Bind has already seen and an index valid for its parameters; both Find
// overloads ensure this.
Animator::Value* Animator::At(int index, std::string_view name, AnimatorParameterType type) const {
    if (controller->parameters[static_cast<size_t>(index)].type != type) {
        WarnOnce(controller, name,
                 std::string("not a ") + std::string(ParameterTypeName(type)) + " parameter:");
        return nullptr;
    }
    return &values[static_cast<size_t>(index)];
}

// Asks the controller directly and never warns, so callers can probe for an optional parameter.
bool Animator::HasParameter(std::string_view name) const {
    return controller && controller->ParameterIndex(name) >= 0;
}

// In all the getters, a missing or mistyped parameter reads as false or 0.
bool Animator::GetBool(std::string_view name) const {
    const Value* v = Find(name, AnimatorParameterType::Bool);
    return v && v->flag;
}

int Animator::GetInteger(std::string_view name) const {
    const Value* v = Find(name, AnimatorParameterType::Int);
    return v ? v->integer : 0;
}

float Animator::GetFloat(std::string_view name) const {
    const Value* v = Find(name, AnimatorParameterType::Float);
    return v ? v->number : 0;
}

bool Animator::GetTrigger(std::string_view name) const {
    const Value* v = Find(name, AnimatorParameterType::Trigger);
    return v && v->flag;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (Value* v = Find(name, AnimatorParameterType::Bool)) v->flag = value;
}

void Animator::SetInteger(std::string_view name, int value) {
    if (Value* v = Find(name, AnimatorParameterType::Int)) v->integer = value;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (Value* v = Find(name, AnimatorParameterType::Float)) v->number = value;
}

// A trigger is a flag and not a count: setting it twice before a transition takes it has the
// effect of setting it once.
void Animator::SetTrigger(std::string_view name) {
    if (Value* v = Find(name, AnimatorParameterType::Trigger)) v->flag = true;
}

void Animator::ResetTrigger(std::string_view name) {
    if (Value* v = Find(name, AnimatorParameterType::Trigger)) v->flag = false;
}

bool Animator::GetBool(int id) const {
    const Value* v = Find(id, AnimatorParameterType::Bool);
    return v && v->flag;
}

int Animator::GetInteger(int id) const {
    const Value* v = Find(id, AnimatorParameterType::Int);
    return v ? v->integer : 0;
}

float Animator::GetFloat(int id) const {
    const Value* v = Find(id, AnimatorParameterType::Float);
    return v ? v->number : 0;
}

void Animator::SetBool(int id, bool value) {
    if (Value* v = Find(id, AnimatorParameterType::Bool)) v->flag = value;
}

void Animator::SetInteger(int id, int value) {
    if (Value* v = Find(id, AnimatorParameterType::Int)) v->integer = value;
}

void Animator::SetFloat(int id, float value) {
    if (Value* v = Find(id, AnimatorParameterType::Float)) v->number = value;
}

void Animator::SetTrigger(int id) {
    if (Value* v = Find(id, AnimatorParameterType::Trigger)) v->flag = true;
}

// An unknown name leaves the current state running. Naming the current state restarts it from 0.
void Animator::Play(std::string_view stateName) {
    Bind();
    const int index = controller ? controller->StateIndex(stateName) : -1;
    if (index < 0) {
        WarnOnce(controller, stateName, "no state");
        return;
    }
    Enter(index);
}

// Time past the end of the old state is not carried over: leaving a 1 s state at 1.03 s starts the
// next at 0, not 0.03.
void Animator::Enter(int state) {
    stateIndex = state;
    stateTime = 0;
}

const AnimatorState* Animator::CurrentState() const {
    Bind();
    if (!controller || stateIndex < 0 || static_cast<size_t>(stateIndex) >= controller->states.size())
        return nullptr;
    return &controller->states[static_cast<size_t>(stateIndex)];
}

std::string_view Animator::CurrentStateName() const {
    const AnimatorState* s = CurrentState();
    return s ? std::string_view(s->name) : std::string_view();
}

float Animator::NormalizedTime() const {
    const AnimatorState* s = CurrentState();
    // No state, or one without length, counts as fully played, which also avoids dividing by zero.
    if (!s || s->length <= 0) return 1;
    const float t = stateTime / s->length;
    // At 5 s into a 2 s state the share is 2.5: a loop reports 0.5, a held state 2.5.
    return s->loop ? t - std::floor(t) : t;
}

bool Animator::Holds(const AnimatorCondition& c) const {
    const int index = controller->ParameterIndex(c.parameter);
    if (index < 0) return false;  // reported when the controller loaded
    const Value& v = values[static_cast<size_t>(index)];
    const AnimatorParameterType type = controller->parameters[static_cast<size_t>(index)].type;
    // Int parameters are compared as floats, which is exact up to 16,777,216 either way.
    const float number = type == AnimatorParameterType::Int ? static_cast<float>(v.integer) : v.number;
    switch (c.mode) {
        case AnimatorConditionMode::If:
            return v.flag;
        case AnimatorConditionMode::IfNot:
            return !v.flag;
        case AnimatorConditionMode::Greater:
            return number > c.threshold;
        case AnimatorConditionMode::Less:
            return number < c.threshold;
        case AnimatorConditionMode::Equals:
            return number == c.threshold;
        case AnimatorConditionMode::NotEqual:
            return number != c.threshold;
    }
    return false;
}

void Animator::Step(float dt) {
    const AnimatorState* current = CurrentState();
    if (!current) return;
    stateTime += dt * (speed < 0 ? 0 : speed);
    // List order is priority: when several transitions could be taken, the first one wins.
    for (const AnimatorTransition& t : controller->transitions) {
        const bool fromAny = t.from == AnimatorController::kAnyState;
        if (!fromAny && t.from != current->name) continue;
        const int target = controller->StateIndex(t.to);
        // A transition from any state is skipped when it leads to the current one; otherwise it
        // would restart that state on every step while its conditions held. A transition that
        // names its own state as source may still restart it.
        if (target < 0 || (fromAny && target == stateIndex)) continue;
        // stateTime does not wrap for loops, so once a looping state has played through, this
        // stays satisfied until the state is left.
        if (t.afterLength && stateTime < current->length) continue;
        // With no conditions this stays true, so such a transition is taken at once, or as soon as
        // the length has passed.
        bool all = true;
        for (const AnimatorCondition& c : t.conditions) all = all && Holds(c);
        if (!all) continue;
        // Taking the transition uses up the triggers it tested.
        for (const AnimatorCondition& c : t.conditions) {
            // The index cannot be -1 here, because Holds is false for an unknown parameter and the
            // transition would have been skipped.
            const int p = controller->ParameterIndex(c.parameter);
            if (controller->parameters[static_cast<size_t>(p)].type == AnimatorParameterType::Trigger)
                values[static_cast<size_t>(p)].flag = false;
        }
        Enter(target);
        // One transition a step: going from A through B to C takes at least two steps, even if
        // both are ready.
        return;
    }
}

std::vector<Animator::PosedPart> Animator::CurrentPose() const {
    std::vector<PosedPart> out;
    const AnimatorState* s = CurrentState();
    if (!s) return out;
    Transform* base = root ? root.Get() : &GetTransform();
    for (const PartPose& p : s->parts) {
        // An empty part name means the base itself; other names are looked up from it.
        Transform* part = p.part.empty() ? base : base->Find(p.part);
        if (!part) continue;
        out.push_back({part, p.position, Quaternion::Euler(p.rotation), p.scale, p.tint});
    }
    return out;
}

}  // namespace arena
