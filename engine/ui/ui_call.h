#pragma once
// UiCall: an operation a widget's event runs, authored in the screen's file beside the widget:
//
//   { "type": "Button", "onClickCalls": [ { "target": "#Hud", "call": "UIGameplay.Respawn" } ] }
//
// The target is an object of the same file (the widget's own object when empty); the call names
// a registered operation (engine/scene/scene_calls.h) of a component on it, of that type or
// derived. The argument is authored text, or, when empty, the event's own value (a toggle's
// "true"/"false", a slider's number, a drop-down's index, an input's text).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/reflect/fields.h"
#include "engine/scene/ref.h"

namespace arena {

class SceneComponent;

struct UiCall {
    ARENA_RECORD(UiCall, void)
public:
    Ref<SceneObject> target;        ///< the object whose component runs the call; the widget's own when empty
    std::string call;               ///< "Type.Operation"
    std::string argument;           ///< fixed argument; empty: the event's value
    mutable bool reported = false;  ///< its failure has been logged
    static void Describe(Fields<UiCall>& f);
};

/// A component with authored call lists lists them for the asset check.
class UiCallSource {
public:
    virtual ~UiCallSource() = default;
    /// Appends (field name, list) for each of its call lists.
    virtual void ListCalls(std::vector<std::pair<std::string, const std::vector<UiCall>*>>& out) const = 0;
};

/// Runs every call in order for the widget `source`. A call that cannot run (no such operation,
/// no such component on the target, an argument that does not parse) logs an error once per
/// call site and is skipped; the others still run. Calls may destroy objects, the source's
/// own included: the list is copied first.
void InvokeCalls(const std::vector<UiCall>& calls, const SceneComponent& source,
                 std::string_view eventValue = {});

/// Every authored call under `root` (inactive objects included) that cannot resolve:
/// "object 'Respawn': Button.onClickCalls[0]: unknown call 'UIGameplay.Respawnn'".
std::vector<std::string> CheckCalls(const SceneObject& root);

}  // namespace arena
