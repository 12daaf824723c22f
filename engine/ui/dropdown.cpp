/*
 * Keeps a chosen index into a list of options and mirrors it in a caption text. A click toggles
 * the list: Show clones the template once per option and tags each clone with its index, and a
 * click on a clone comes back through Hide and SetValue. Hide is the one way to close, whether
 * after a click, a press outside, cleared options or disabling, so the clones and the expanded
 * flag stay in step.
 */
#include "engine/ui/dropdown.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/world.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace arena {

void DropdownOption::Describe(Fields<DropdownOption>& f) {
    f("text", &DropdownOption::text);
}

ARENA_REGISTER(DropdownOption)

void Dropdown::Describe(Fields<Dropdown>& f) {
    f("options", &Dropdown::options);
    f("value", &Dropdown::value);
    f("captionText", &Dropdown::captionText);
    f("list", &Dropdown::list);
    f("itemTemplate", &Dropdown::itemTemplate);
    f("onValueChangedCalls", &Dropdown::onValueChangedCalls);
}

ARENA_REGISTER(Dropdown)

void DropdownItem::Describe(Fields<DropdownItem>& f) {
    f("dropdown", &DropdownItem::dropdown);
    f("index", &DropdownItem::index);
}

ARENA_REGISTER(DropdownItem)

int Dropdown::Clamped(int index) const {
    // An empty list is answered first because std::clamp needs an upper bound not below the lower
    // one. With three options, 7 gives 2 and -1 gives 0.
    return options.empty() ? 0 : std::clamp(index, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::ClearOptions() {
    Hide();  // its items show the old options
    options.clear();
    value = 0;
    RefreshShownValue();
}

void Dropdown::AddOption(std::string_view text) {
    options.push_back(DropdownOption{});
    options.back().text.assign(text);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) {
        options.push_back(DropdownOption{});
        options.back().text = t;
    }
    RefreshShownValue();
}

void Dropdown::SetValue(int index) {
    const int old = value;
    SetValueWithoutNotify(index);
    // Compared after clamping: with three options and value 2, SetValue(9) stays at 2 and raises
    // nothing.
    if (value == old) return;
    // Copied before the event, so a handler that edits the authored calls does not disturb the run
    // over them.
    std::vector<UiCall> calls = onValueChangedCalls;
    onValueChanged.Raise(value);
    InvokeCalls(calls, *this, std::to_string(value));
}

void Dropdown::SetValueWithoutNotify(int index) {
    value = Clamped(index);
    RefreshShownValue();
}

std::string Dropdown::CaptionText() const {
    const int i = Clamped(value);
    return options.empty() ? std::string() : options[static_cast<size_t>(i)].text;
}

void Dropdown::RefreshShownValue() {
    if (Text* caption = captionText.Get()) caption->SetText(CaptionText());
}

void Dropdown::Show() {
    if (expanded || !IsActiveAndEnabled() || !IsInteractable()) return;
    expanded = true;
    SceneObject* panel = list.Get();
    if (panel) panel->SetActive(true);
    const SceneObject* source = itemTemplate.Get();
    // Without a template the dropdown still counts as expanded, just with no clones.
    if (!source) return;
    Transform* parent = source->GetTransform().Parent();
    for (size_t i = 0; i < options.size(); ++i) {
        SceneObject* item = World::Get().Clone(*source, parent);
        if (Text* label = item->GetComponentInChildren<Text>(true)) label->SetText(options[i].text);
        DropdownItem* pick = item->GetComponent<DropdownItem>();
        // The template may carry its own DropdownItem; reusing it keeps one click from being
        // handled twice.
        if (!pick) pick = item->AddComponent<DropdownItem>();
        pick->dropdown = Ref<Dropdown>(this);
        pick->index = static_cast<int>(i);
        // Stacked downwards from where the template stands, one item height apart.
        const RectTransform* from = source->GetComponent<RectTransform>();
        // Clone 0 lands on the template; with a height of 30, clone 2 stands 60 lower.
        if (RectTransform* rect = item->GetComponent<RectTransform>(); rect && from)
            rect->SetAnchoredPosition(from->AnchoredPosition() -
                                      Vector2{0, from->Size().y * static_cast<float>(i)});
        item->SetActive(true);
        items.emplace_back(item);
    }
}

void Dropdown::Hide() {
    if (!expanded) return;
    // Cleared first, so a Hide reached from the deactivations below returns at the guard.
    expanded = false;
    for (const Ref<SceneObject>& item : items)
        if (SceneObject* o = item.Get()) {
            o->SetActive(false);  // gone from hit tests at once; destroyed at the end of the frame
            Destroy(o);
        }
    items.clear();
    if (SceneObject* panel = list.Get()) panel->SetActive(false);
}

std::vector<SceneObject*> Dropdown::Items() const {
    std::vector<SceneObject*> out;
    for (const Ref<SceneObject>& item : items)
        if (SceneObject* o = item.Get()) out.push_back(o);
    return out;
}

void Dropdown::OnPointerClick(const PointerEvent&) {
    if (expanded)
        Hide();
    else
        Show();
}

bool Dropdown::IsInside(const SceneObject* o) const {
    if (!o) return false;
    const Transform& t = o->GetTransform();
    if (t.IsChildOf(Object().GetTransform())) return true;
    const SceneObject* panel = list.Get();
    return panel && t.IsChildOf(panel->GetTransform());
}

void Dropdown::OnEnable() {
    Selectable::OnEnable();
    // An authored value can lie outside the options.
    value = Clamped(value);
    RefreshShownValue();
    if (SceneObject* panel = list.Get(); panel && !expanded) panel->SetActive(false);
}

void Dropdown::OnDisable() {
    Hide();
    Selectable::OnDisable();
}

void Dropdown::OnFrame() {
    if (!expanded) return;
    // Presses were routed in the input slot; one that began outside closes the list.
    std::vector<Vector2> presses;
    if (Input::GetMouseButtonDown(0)) presses.push_back(Input::MousePosition());
    for (const Touch& t : Input::Touches())
        if (t.phase == TouchPhase::Began) presses.push_back(t.position);
    for (Vector2 p : presses)
        if (!IsInside(EventSystem::Raycast(p))) {
            Hide();
            return;
        }
}

void DropdownItem::OnPointerClick(const PointerEvent&) {
    Dropdown* owner = dropdown.Get();
    if (!owner) return;
    // The item is destroyed only at the end of the frame, so index can still be read afterwards.
    // The list is already closed when SetValue's handlers run.
    owner->Hide();
    owner->SetValue(index);
}

}  // namespace arena
