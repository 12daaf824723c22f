/*
 * Turns clicks and setter calls into one guarded state change. Both setters end in Set, which asks
 * the group for leave, stores the value, updates the checkmark, has the group turn the others off
 * and raises the event last. The toggle is in its group's list only while enabled.
 */
#include "engine/ui/toggle.h"

#include "engine/scene/ref_fields.h"
#include "engine/ui/graphic.h"
#include "engine/ui/toggle_group.h"

namespace arena {

void Toggle::Describe(Fields<Toggle>& f) {
    f("isOn", &Toggle::isOn);
    f("checkmark", &Toggle::checkmark);
    f("group", &Toggle::group);
    f("onValueChangedCalls", &Toggle::onValueChangedCalls);
}

ARENA_REGISTER(Toggle)

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::Set(bool on, bool notify) {
    if (on == isOn) return;
    // A disabled toggle is not in the group's list, so it changes without asking the group or
    // turning others off.
    ToggleGroup* g = IsActiveAndEnabled() ? group.Get() : nullptr;
    if (!on && g && !g->MaySwitchOff(*this)) return;
    isOn = on;
    ShowCheckmark();
    if (on && g) g->NotifyOn(*this, notify);
    if (notify) Notify();
}

void Toggle::Notify() {
    // List and value are taken before the handlers run, so a handler that flips the toggle again
    // does not alter what this change reports.
    std::vector<UiCall> calls = onValueChangedCalls;
    const bool value = isOn;
    onValueChanged(value);
    InvokeCalls(calls, *this, value ? "true" : "false");
}

void Toggle::SetGroup(ToggleGroup* g) {
    if (g == group.Get()) return;
    if (ToggleGroup* old = group.Get(); old && IsActiveAndEnabled()) old->Unregister(*this);
    group.Reset(g);
    if (g && IsActiveAndEnabled()) g->Register(*this);
}

void Toggle::OnPointerClick(const PointerEvent&) {
    if (IsInteractable()) SetIsOn(!isOn);
}

void Toggle::ShowCheckmark() {
    if (Graphic* g = checkmark.Get()) g->SetEnabled(isOn);
}

void Toggle::OnCreate() {
    ShowCheckmark();
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = group.Get()) g->Register(*this);
}

void Toggle::OnDisable() {
    Selectable::OnDisable();
    if (ToggleGroup* g = group.Get()) g->Unregister(*this);
}

}  // namespace arena
