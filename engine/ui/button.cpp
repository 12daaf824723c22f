/*
 * Turns a click, from the pointer or from code, into onClick's handlers and then the authored
 * calls, provided the button is interactable.
 */
#include "engine/ui/button.h"

#include "engine/reflect/field_traits.h"

namespace arena {

void Button::Describe(Fields<Button>& f) {
    f("onClickCalls", &Button::onClickCalls);
}

ARENA_REGISTER(Button)

void Button::Click() {
    if (!IsInteractable()) return;
    std::vector<UiCall> calls = onClickCalls;  // a handler may destroy this button
    onClick();
    InvokeCalls(calls, *this);
}

void Button::OnPointerClick(const PointerEvent&) {
    Click();
}

}  // namespace arena
