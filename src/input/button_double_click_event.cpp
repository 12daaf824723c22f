/*
 * Counts presses and measures the time from the first one to detect a double click. With the
 * default delay of 1, presses at 10.0 s and 10.4 s raise the event.
 */
#include "src/input/button_double_click_event.h"

#include "engine/base/time.h"
#include "engine/reflect/field_traits.h"
#include "engine/scene/ref_fields.h"

namespace arena {

void ButtonDoubleClickEvent::Describe(Fields<ButtonDoubleClickEvent>& f) {
    f("clickdelay", &ButtonDoubleClickEvent::clickdelay);
    f("doubleClickEventCalls", &ButtonDoubleClickEvent::doubleClickEventCalls);
}

ARENA_REGISTER(ButtonDoubleClickEvent)

void ButtonDoubleClickEvent::ListCalls(
    std::vector<std::pair<std::string, const std::vector<UiCall>*>>& out) const {
    out.emplace_back("doubleClickEventCalls", &doubleClickEventCalls);
}

void ButtonDoubleClickEvent::OnPointerDown(const PointerEvent&) {
    const auto now = static_cast<float>(Time::TimeSinceStart());
    // The post-increment lets only the first press of a sequence set the start time.
    if (_clicked++ == 0) _clicktime = now;
    if (_clicked >= 2) {
        if (now - _clicktime < clickdelay) {
            // Reset before the listeners run, so they read Clicked() as 0 and the next press
            // starts a new sequence.
            _clicked = 0;
            _clicktime = 0;
            doubleClickEvent.Raise();
            InvokeCalls(doubleClickEventCalls, *this);
            return;
        }
        if (_clicked > 2) {
            _clicked = 0;
            return;
        }
    }
    // A sequence older than a second starts over, whatever the delay.
    if (now - _clicktime > 1) _clicked = 0;
}

}  // namespace arena
