#pragma once
// Button: raises onClick when clicked while interactable.

#include "engine/base/event.h"
#include "engine/ui/selectable.h"

namespace arena {

class Button : public Selectable, public PointerClickHandler {
    ARENA_OBJECT(Button, Selectable)
public:
    /// Raised on a click; handlers may do anything a hook may (destroy, load scenes).
    Event<> onClick;

    /// Clicks the button from code (a headless behaviour), when interactable.
    void Click();
    void OnPointerClick(const PointerEvent& e) override;
};

}  // namespace arena
