/*
 * Turns a held pointer into a repeating event: the pointer handlers only set a flag, and the late
 * frame update reads it. A press and release that both arrive before that update raise nothing.
 */
#include "src/input/button_pressed_event.h"

#include "engine/reflect/field_traits.h"
#include "engine/scene/ref_fields.h"

namespace arena {

void ButtonPressedEvent::Describe(Fields<ButtonPressedEvent>& f) {
    f("pressedEventCalls", &ButtonPressedEvent::pressedEventCalls);
}

ARENA_REGISTER(ButtonPressedEvent)

void ButtonPressedEvent::OnPointerDown(const PointerEvent&) {
    pressed = true;
}

void ButtonPressedEvent::OnPointerUp(const PointerEvent&) {
    pressed = false;
}

void ButtonPressedEvent::ListCalls(
    std::vector<std::pair<std::string, const std::vector<UiCall>*>>& out) const {
    out.emplace_back("pressedEventCalls", &pressedEventCalls);
}

void ButtonPressedEvent::OnLateFrame() {
    if (!pressed) return;
    // Listeners added in code run before the authored calls.
    pressedEvent.Raise();
    InvokeCalls(pressedEventCalls, *this);
}

}  // namespace arena
