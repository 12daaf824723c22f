#pragma once
// Toggle: an on/off switch flipped by a click. Its checkmark graphic is enabled exactly while it
// is on. In a ToggleGroup, turning one on turns the others off.

#include "engine/base/event.h"
#include "engine/scene/ref.h"
#include "engine/ui/selectable.h"
#include "engine/ui/toggle_group.h"
#include "engine/ui/ui_call.h"

namespace arena {

class Toggle : public Selectable, public PointerClickHandler, public UiCallSource {
    ARENA_OBJECT(Toggle, Selectable)
public:
    Ref<Graphic> checkmark;  ///< shown while on; optional
    /// Raised with the new value whenever it changes (also when changed by the group).
    Event<bool> onValueChanged;
    /// Authored calls run after onValueChanged's handlers, with "true" or "false".
    std::vector<UiCall> onValueChangedCalls;

    bool IsOn() const { return isOn; }
    /// Changes the value and raises onValueChanged; a group may refuse to turn the last one off.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    ToggleGroup* Group() const { return group.Get(); }
    void SetGroup(ToggleGroup* g);

    void OnPointerClick(const PointerEvent& e) override;
    void ListCalls(std::vector<std::pair<std::string, const std::vector<UiCall>*>>& out) const override {
        out.emplace_back("onValueChangedCalls", &onValueChangedCalls);
    }

    static void Describe(Fields<Toggle>& f);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void ShowCheckmark();
    /// onValueChanged, then the authored calls.
    void Notify();

    bool isOn = false;
    Ref<ToggleGroup> group;
};

}  // namespace arena
