/*
 * Runs the operations authored on widgets and checks them ahead of time. InvokeCalls and
 * CheckCalls resolve an entry alike: target object, then the operation by name, then the component
 * Receiver picks. Problem words the failures for both. Whether an argument's text parses shows
 * only when the call runs, so CheckCalls does not report it.
 */
#include "engine/ui/ui_call.h"

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/reflect/field_traits.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"

namespace arena {

void UiCall::Describe(Fields<UiCall>& f) {
    f("target", &UiCall::target);
    f("call", &UiCall::call);
    f("argument", &UiCall::argument);
}

ARENA_REGISTER(UiCall)

namespace {

/// The component that runs `call` on `target`, or why there is none.
SceneComponent* Receiver(const SceneObject& target, const SceneCall& call) {
    // When several components fit, the first in the object's order gets the call.
    for (const auto& c : target.Components())
        if (c->GetType().IsA(*call.type)) return c.get();
    return nullptr;
}

// Each test relies on the ones before it having passed; an empty result means no problem was
// found.
std::string Problem(const UiCall& c, const SceneObject* target) {
    if (!target) return "its target object is gone";
    const SceneCall* call = SceneCalls::Find(c.call);
    if (!call) return "unknown call '" + c.call + "'";
    if (!Receiver(*target, *call))
        return "object '" + target->Name() + "' has no " + call->type->name + " for '" + c.call + "'";
    if (!call->takesArgument && !c.argument.empty()) return "'" + c.call + "' takes no argument";
    return {};
}

}  // namespace

void InvokeCalls(const std::vector<UiCall>& calls, const SceneComponent& source,
                 std::string_view eventValue) {
    if (calls.empty()) return;
    const std::vector<UiCall> copy = calls;  // a call may destroy the widget and its list
    for (size_t i = 0; i < copy.size(); ++i) {
        const UiCall& c = copy[i];
        // Only an unset target falls back to the widget's own object. One that was set but is gone
        // gives null, and the call is reported rather than run on the wrong object.
        SceneObject* target =
            c.target.IsUnset() ? &const_cast<SceneComponent&>(source).Object() : c.target.Get();
        const SceneCall* call = SceneCalls::Find(c.call);
        // With no authored argument the event's value is passed on even to an operation that takes
        // none, so a toggle's "true" is no error there.
        SceneComponent* receiver = (target && call) ? Receiver(*target, *call) : nullptr;
        // An argument authored for an operation that takes none is a mistake, not a detail.
        bool ran = receiver && (call->takesArgument || c.argument.empty()) &&
                   call->invoke(*receiver, c.argument.empty() ? eventValue : std::string_view(c.argument));
        if (!ran && i < calls.size() && !calls[i].reported) {
            calls[i].reported = true;
            // A receiver whose operation takes an argument was found, so it was invoke that
            // returned false.
            std::string why = receiver && call->takesArgument
                                  ? "argument '" + std::string(c.argument.empty() ? eventValue : c.argument) +
                                        "' does not fit '" + c.call + "'"
                                  : Problem(c, target);
            Log::Error("ui: call on {} not run: {}", text::ForLog(source.Object().Name()), text::ForLog(why));
        }
    }
}

namespace {
void CheckObject(const SceneObject& o, std::vector<std::string>& out) {
    for (const auto& comp : o.Components()) {
        // UiCallSource is not a SceneComponent, so a dynamic_cast is needed to find it on a
        // component.
        const auto* sourceOfCalls = dynamic_cast<const UiCallSource*>(comp.get());
        if (!sourceOfCalls) continue;
        std::vector<std::pair<std::string, const std::vector<UiCall>*>> lists;
        sourceOfCalls->ListCalls(lists);
        for (const auto& [field, list] : lists) {
            for (size_t i = 0; i < list->size(); ++i) {
                const UiCall& c = (*list)[i];
                const SceneObject* target = c.target.IsUnset() ? &o : c.target.Get();
                std::string why = Problem(c, target);
                if (!why.empty())
                    out.push_back("object '" + o.Name() + "': " + comp->GetType().name + "." + field + "[" +
                                  std::to_string(i) + "]: " + why);
            }
        }
    }
    // Follows the transform tree without testing whether an object is active; a parent's problems
    // are listed before its children's.
    for (const Transform* child : o.GetTransform().Children()) CheckObject(child->Object(), out);
}
}  // namespace

std::vector<std::string> CheckCalls(const SceneObject& root) {
    std::vector<std::string> out;
    CheckObject(root, out);
    return out;
}

}  // namespace arena
