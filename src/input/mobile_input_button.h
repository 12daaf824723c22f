#pragma once
// MobileInputButton: an on-screen button that holds the simulated button `keyName` while a finger
// is on it. The graphics on its object are darkened while it is held, so the thumb sees the press.

#include <string>
#include <vector>

#include "engine/ui/pointer_events.h"
#include "src/input/mobile_input_component.h"

namespace arena {

class MobileInputButton : public MobileInputComponent, public PointerDownHandler, public PointerUpHandler {
    ARENA_OBJECT(MobileInputButton, MobileInputComponent)
public:
    std::string keyName;  ///< the simulated button's name ("Jump", "Reload", ...)

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    bool IsHeld() const { return !pointers.empty(); }

    static void Describe(Fields<MobileInputButton>& f);

protected:
    /// A button hidden while held lets go, so its button is not held for ever.
    void OnDisable() override;

private:
    void ShowHeld(bool held);

    std::vector<int> pointers;  ///< fingers on it: the button is up once the last one lifts
};

}  // namespace arena
