/*
 * Turns pointer events on a UI element into one simulated button press. The list of pointer ids
 * carries the state between handlers: filling it presses the button and emptying it releases the
 * button, so overlapping fingers give one press and one release.
 */
#include "src/input/mobile_input_button.h"

#include <algorithm>

#include "engine/reflect/field_traits.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/graphic.h"
#include "src/input/input_manager.h"

namespace arena {

namespace {

constexpr Color kHeldTint{0.7f, 0.7f, 0.7f, 1};

}  // namespace

void MobileInputButton::Describe(Fields<MobileInputButton>& f) {
    f("keyName", &MobileInputButton::keyName);
}

ARENA_REGISTER(MobileInputButton)

void MobileInputButton::OnPointerDown(const PointerEvent& e) {
    // An id listed twice would outlive its single up, which erases one entry, and the button would
    // stay held.
    if (std::find(pointers.begin(), pointers.end(), e.pointerId) != pointers.end()) return;
    pointers.push_back(e.pointerId);
    if (pointers.size() > 1) return;
    InputManager::SetButtonDown(keyName);
    ShowHeld(true);
}

void MobileInputButton::OnPointerUp(const PointerEvent& e) {
    const auto it = std::find(pointers.begin(), pointers.end(), e.pointerId);
    // An up can arrive after OnDisable has emptied the list; releasing again here would send a
    // second up.
    if (it == pointers.end()) return;
    pointers.erase(it);
    if (!pointers.empty()) return;
    InputManager::SetButtonUp(keyName);
    ShowHeld(false);
}

void MobileInputButton::OnDisable() {
    if (pointers.empty()) return;
    pointers.clear();
    InputManager::SetButtonUp(keyName);
    ShowHeld(false);
}

void MobileInputButton::ShowHeld(bool held) {
    for (Graphic* g : Object().GetComponents<Graphic>()) g->SetTint(held ? kHeldTint : Color::White());
}

}  // namespace arena
