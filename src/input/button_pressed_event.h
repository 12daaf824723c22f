#pragma once
// ButtonPressedEvent: raises `pressedEvent` (and runs its authored calls) once a frame, after the
// frame's updates, for as long as a finger is on the element: a hold-to-act button.

#include <vector>

#include "engine/base/event.h"
#include "engine/scene/scene_component.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/ui_call.h"

namespace arena {

class ButtonPressedEvent : public SceneComponent,
                           public PointerDownHandler,
                           public PointerUpHandler,
                           public UiCallSource {
    ARENA_OBJECT(ButtonPressedEvent, SceneComponent)
public:
    Event<> pressedEvent;
    std::vector<UiCall> pressedEventCalls;  ///< run with pressedEvent
    bool pressed = false;

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void ListCalls(std::vector<std::pair<std::string, const std::vector<UiCall>*>>& out) const override;

    static void Describe(Fields<ButtonPressedEvent>& f);

protected:
    void OnLateFrame() override;
    void OnDisable() override { pressed = false; }
};

}  // namespace arena
