#pragma once
// Toggle: an on/off switch flipped by a click. Its checkmark graphic is enabled exactly while it
// is on. In a ToggleGroup, turning one on turns the others off.

#include "engine/base/event.h"
#include "engine/scene/ref.h"
#include "engine/ui/selectable.h"
#include "engine/ui/toggle_group.h"

namespace arena {

class Toggle : public Selectable, public PointerClickHandler {
    ARENA_OBJECT(Toggle, Selectable)
public:
    Ref<Graphic> checkmark;  ///< shown while on; optional
    /// Raised with the new value whenever it changes (also when changed by the group).
    Event<bool> onValueChanged;

    bool IsOn() const { return isOn; }
    /// Changes the value and raises onValueChanged; a group may refuse to turn the last one off.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    ToggleGroup* Group() const { return group.Get(); }
    void SetGroup(ToggleGroup* g);

    void OnPointerClick(const PointerEvent& e) override;

    static void Describe(Fields<Toggle>& f);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void ShowCheckmark();

    bool isOn = false;
    Ref<ToggleGroup> group;
};

}  // namespace arena
