/*
 * Keeps a group's toggles exclusive. Toggles join and leave as they are enabled and disabled;
 * Toggle::Set consults MaySwitchOff before going off and calls NotifyOn after going on. Entries
 * whose toggle is gone are skipped when read and dropped at the next join or leave.
 */
#include "engine/ui/toggle_group.h"

#include <algorithm>

#include "engine/scene/ref_fields.h"
#include "engine/ui/toggle.h"

namespace arena {

void ToggleGroup::Describe(Fields<ToggleGroup>& f) {
    f("allowSwitchOff", &ToggleGroup::allowSwitchOff);
}

ARENA_REGISTER(ToggleGroup)

std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> out;
    for (const auto& r : toggles)
        if (Toggle* t = r.Get()) out.push_back(t);
    return out;
}

bool ToggleGroup::AnyTogglesOn() const {
    return !ActiveToggles().empty();
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : Toggles())
        if (t->IsOn()) out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    // Toggle::Set asks MaySwitchOff, which would refuse the last one on; lifting the rule during
    // the loop lets that one go off too.
    const bool allowed = allowSwitchOff;
    allowSwitchOff = true;
    for (Toggle* t : Toggles()) t->Set(false, notify);
    allowSwitchOff = allowed;
}

void ToggleGroup::Register(Toggle& t) {
    std::erase_if(toggles, [](const Ref<Toggle>& r) { return !r; });
    if (std::find(toggles.begin(), toggles.end(), &t) == toggles.end()) toggles.emplace_back(&t);
    // One joining on while another is on: the newcomer wins, as if it had just been turned on.
    if (t.IsOn()) NotifyOn(t, true);
    // Before the start a toggle that is already on may still be about to join, so the choice waits
    // for OnStart.
    if (HasStarted()) EnsureValidState();
}

void ToggleGroup::Unregister(Toggle& t) {
    std::erase_if(toggles, [&](const Ref<Toggle>& r) { return !r || r.Get() == &t; });
}

void ToggleGroup::NotifyOn(Toggle& on, bool notify) {
    for (Toggle* t : Toggles())
        if (t != &on && t->IsOn()) {
            t->isOn = false;
            t->ShowCheckmark();
            if (notify) t->Notify();
        }
}

bool ToggleGroup::MaySwitchOff(const Toggle& t) const {
    if (allowSwitchOff) return true;
    // With A and B on, either may go off; with only A on, A is refused.
    for (Toggle* other : Toggles())
        if (other != &t && other->IsOn()) return true;
    return false;
}

void ToggleGroup::EnsureValidState() {
    if (allowSwitchOff || AnyTogglesOn()) return;
    std::vector<Toggle*> list = Toggles();
    if (!list.empty()) list.front()->SetIsOn(true);
}

}  // namespace arena
