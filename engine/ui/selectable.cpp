/*
 * Derives a widget's state from its interactable flag, its canvas groups and two pointer counts,
 * and shows it as a tint on a graphic. Pointer events change the counts and then call ApplyTint,
 * which works out the state anew each time. No state is stored, so changes made elsewhere show at
 * the next late frame.
 */
#include "engine/ui/selectable.h"

#include <algorithm>

#include "engine/scene/ref_fields.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"

namespace arena {

void Selectable::Describe(Fields<Selectable>& f) {
    f("interactable", &Selectable::interactable);
    f("targetGraphic", &Selectable::targetGraphic);
    f("normalColor", &Selectable::normalColor);
    f("hoverColor", &Selectable::hoverColor);
    f("pressedColor", &Selectable::pressedColor);
    f("disabledColor", &Selectable::disabledColor);
}

ARENA_REGISTER(Selectable)

void Selectable::SetInteractable(bool v) {
    interactable = v;
    ApplyTint();
}

bool Selectable::IsInteractable() const {
    return interactable && IsActiveAndEnabled() && CanvasGroup::Of(Object()).interactable;
}

// The order sets the priority: disabled hides a press, and a press hides a hover.
Selectable::State Selectable::CurrentState() const {
    if (!IsInteractable()) return State::Disabled;
    if (pressCount > 0) return State::Pressed;
    if (hoverCount > 0) return State::Hover;
    return State::Normal;
}

Graphic* Selectable::TargetGraphic() const {
    if (Graphic* g = targetGraphic.Get()) return g;
    return GetComponent<Graphic>();
}

// Without a graphic the state still works; it just is not shown.
void Selectable::ApplyTint() {
    Graphic* g = TargetGraphic();
    if (!g) return;
    switch (CurrentState()) {
        case State::Normal:
            g->SetTint(normalColor);
            break;
        case State::Hover:
            g->SetTint(hoverColor);
            break;
        case State::Pressed:
            g->SetTint(pressedColor);
            break;
        case State::Disabled:
            g->SetTint(disabledColor);
            break;
    }
}

void Selectable::OnPointerDown(const PointerEvent&) {
    // A count, not a flag: with two fingers down, lifting one leaves the widget pressed.
    ++pressCount;
    ApplyTint();
}

void Selectable::OnPointerUp(const PointerEvent&) {
    // A release can arrive after OnDisable has cleared the count. At -1, the next press would only
    // bring it to 0 and not register.
    pressCount = std::max(0, pressCount - 1);
    ApplyTint();
}

void Selectable::OnPointerEnter(const PointerEvent&) {
    ++hoverCount;
    ApplyTint();
}

void Selectable::OnPointerExit(const PointerEvent&) {
    hoverCount = std::max(0, hoverCount - 1);
    ApplyTint();
}

void Selectable::OnEnable() {
    ApplyTint();
}

void Selectable::OnDisable() {
    // The event system sends nothing more to a disabled widget, so its presses end here.
    pressCount = 0;
    hoverCount = 0;
    ApplyTint();
}

}  // namespace arena
