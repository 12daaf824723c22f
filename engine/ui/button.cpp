/*
 * Passes pointer clicks and clicks from code through the same interactability check.
 */
#include "engine/ui/button.h"

namespace arena {

ARENA_REGISTER(Button)

void Button::Click() {
    if (IsInteractable()) onClick();
}

void Button::OnPointerClick(const PointerEvent&) {
    Click();
}

}  // namespace arena
