#pragma once
// Dropdown: a button showing the chosen one of a list of options, whose list opens on a click.
// A click on an item chooses it and closes the list; a press outside the list and the button
// closes it too. The caption text always shows the chosen option (empty without options).
//
// The list is authored: `list` is the object shown while open, and `itemTemplate` an inactive
// object inside it that is cloned once per option when the list opens (its first Text shows
// the option's text), stacked downwards one item height apart; the clones go when it closes. Without them the
// list is only a state.

#include <string>
#include <string_view>
#include <vector>

#include "engine/base/event.h"
#include "engine/reflect/fields.h"
#include "engine/scene/ref.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_call.h"

namespace arena {

class Text;

struct DropdownOption {
    ARENA_RECORD(DropdownOption, void)
public:
    std::string text;
    static void Describe(Fields<DropdownOption>& f);
};

class Dropdown : public Selectable, public PointerClickHandler, public UiCallSource {
    ARENA_OBJECT(Dropdown, Selectable)
public:
    Ref<Text> captionText;          ///< shows the chosen option's text
    Ref<SceneObject> list;          ///< shown while the list is open
    Ref<SceneObject> itemTemplate;  ///< cloned per option beside itself while open

    /// Raised with the new index when the chosen option changes (not by SetValueWithoutNotify).
    Event<int> onValueChanged;
    /// Authored calls run after onValueChanged's handlers, with the index.
    std::vector<UiCall> onValueChangedCalls;

    const std::vector<DropdownOption>& Options() const { return options; }
    /// Removes every option (closing the list); the value goes back to 0 without an event.
    void ClearOptions();
    void AddOption(std::string_view text);
    void AddOptions(const std::vector<std::string>& texts);

    /// Index of the chosen option (0 when there are none).
    int Value() const { return value; }
    /// Chooses an option (clamped to the list); raises onValueChanged when it changed.
    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    /// The caption's text: the chosen option's, or empty.
    std::string CaptionText() const;
    /// Shows the chosen option in the caption (the setters do it themselves).
    void RefreshShownValue();

    bool IsExpanded() const { return expanded; }
    void Show();
    void Hide();
    /// The item clones of the open list, in option order.
    std::vector<SceneObject*> Items() const;

    void OnPointerClick(const PointerEvent& e) override;

    void ListCalls(std::vector<std::pair<std::string, const std::vector<UiCall>*>>& out) const override {
        out.emplace_back("onValueChangedCalls", &onValueChangedCalls);
    }
    static void Describe(Fields<Dropdown>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    friend class DropdownItem;
    int Clamped(int index) const;
    bool IsInside(const SceneObject* o) const;

    std::vector<DropdownOption> options;
    int value = 0;
    bool expanded = false;
    std::vector<Ref<SceneObject>> items;
};

/// Put on each item clone of an open list: a click chooses its option.
class DropdownItem : public SceneComponent, public PointerClickHandler {
    ARENA_OBJECT(DropdownItem, SceneComponent)
public:
    Ref<Dropdown> dropdown;
    int index = 0;
    void OnPointerClick(const PointerEvent& e) override;
    static void Describe(Fields<DropdownItem>& f);
};

}  // namespace arena
