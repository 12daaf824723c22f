#pragma once
// Button: raises onClick when clicked while interactable.

#include <vector>

#include "engine/base/event.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_call.h"

namespace arena {

class Button : public Selectable, public PointerClickHandler, public UiCallSource {
    ARENA_OBJECT(Button, Selectable)
public:
    /// Raised on a click; handlers may do anything a hook may (destroy, load scenes).
    Event<> onClick;
    /// Authored calls run after onClick's handlers.
    std::vector<UiCall> onClickCalls;

    /// Clicks the button from code (a headless behaviour), when interactable.
    void Click();
    void OnPointerClick(const PointerEvent& e) override;
    void ListCalls(std::vector<std::pair<std::string, const std::vector<UiCall>*>>& out) const override {
        out.emplace_back("onClickCalls", &onClickCalls);
    }

    static void Describe(Fields<Button>& f);
};

}  // namespace arena
