#pragma once
// Driving a screen as a person does: clicks at a widget's middle, keys and typing into fields,
// one frame of 1/60 s per step. Header only, like frame_steps.h.

#include <string>
#include <string_view>

#include "engine/app/frame_loop.h"
#include "engine/input/input.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_component.h"
#include "engine/scene/transform.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"

namespace arena::testing {

inline void ScreenStep() {
    FrameLoop::StepFrames(1, 1.0f / 60);
}

/// The object named `name` under `t` (depth-first, inactive ones included); null when none.
inline SceneObject* NamedUnder(const Transform& t, std::string_view name) {
    if (t.Object().Name() == name) return &t.Object();
    for (Transform* child : t.Children())
        if (SceneObject* o = NamedUnder(*child, name)) return o;
    return nullptr;
}

/// The T of the object named `name` under the screen.
template <typename T>
T* Part(const SceneComponent& screen, std::string_view name) {
    SceneObject* o = NamedUnder(screen.GetTransform(), name);
    return o ? detail::PartOf<T>(o) : nullptr;
}

/// Presses and releases the mouse over the middle of `widget`.
inline void ClickOn(const SceneComponent& widget) {
    const Rect r = widget.Object().GetComponent<RectTransform>()->ScreenRect();
    Input::SetMousePosition(r.Center());
    Input::SetMouseButton(0, true);
    ScreenStep();
    Input::SetMouseButton(0, false);
    ScreenStep();
}

inline void Press(KeyCode key) {
    Input::SetKey(key, true);
    ScreenStep();
    Input::SetKey(key, false);
    ScreenStep();
}

/// Focuses the field with a click, deletes its text with backspace and types `text`.
inline void TypeInto(InputField& field, const std::string& text) {
    ClickOn(field);
    Press(KeyCode::End);
    for (size_t i = field.GetText().size(); i > 0; --i) Press(KeyCode::Backspace);
    if (!text.empty()) Input::AddTypedText(text);
    ScreenStep();
}

}  // namespace arena::testing
