#pragma once
// ButtonDoubleClickEvent: raises `doubleClickEvent` (and runs its authored calls) when the element
// is pressed twice within `clickdelay` seconds of game time.

#include <cstdint>
#include <vector>

#include "engine/base/event.h"
#include "engine/scene/scene_component.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/ui_call.h"

namespace arena {

class ButtonDoubleClickEvent : public SceneComponent, public PointerDownHandler, public UiCallSource {
    ARENA_OBJECT(ButtonDoubleClickEvent, SceneComponent)
public:
    float clickdelay = 1;  ///< seconds between the two presses, at most
    Event<> doubleClickEvent;
    std::vector<UiCall> doubleClickEventCalls;  ///< run with doubleClickEvent

    void OnPointerDown(const PointerEvent& e) override;
    void ListCalls(std::vector<std::pair<std::string, const std::vector<UiCall>*>>& out) const override;
    int32_t Clicked() const { return _clicked; }

    static void Describe(Fields<ButtonDoubleClickEvent>& f);

private:
    int32_t _clicked = 0;  ///< presses of the sequence so far
    float _clicktime = 0;  ///< game time of its first press, seconds
};

}  // namespace arena
