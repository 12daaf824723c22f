/*
 * Builds and edits the lists that tie axis and button names to keys and pointer movement; it holds
 * bindings only and reads no input state. Defaults fills a map through the same AddAxis and
 * SetButton that a caller uses. The two lists follow different rules: axes pile up under a shared
 * name, while a button name has a single entry. Names are compared exactly, letter case included.
 */
#include "engine/input/input_map.h"

#include <algorithm>

namespace arena {

InputMap InputMap::Defaults() {
    InputMap map;
    auto keys = [](const char* name, KeyCode neg, KeyCode pos, KeyCode altNeg, KeyCode altPos) {
        AxisBinding b;
        b.name = name;
        b.negative = neg;
        b.positive = pos;
        b.altNegative = altNeg;
        b.altPositive = altPos;
        return b;
    };
    // With dead at 0 even tiny movements count: 0.005 pixels times 0.1 gives 0.0005, which the
    // default dead of 0.001 would turn into 0.
    auto mouse = [](const char* name, AxisSource source, float sensitivity) {
        AxisBinding b;
        b.name = name;
        b.source = source;
        b.sensitivity = sensitivity;
        b.dead = 0;
        b.snap = false;
        return b;
    };
    map.AddAxis(keys("Horizontal", KeyCode::A, KeyCode::D, KeyCode::LeftArrow, KeyCode::RightArrow));
    map.AddAxis(keys("Vertical", KeyCode::S, KeyCode::W, KeyCode::DownArrow, KeyCode::UpArrow));
    map.AddAxis(mouse("Mouse X", AxisSource::MouseX, 0.1f));
    map.AddAxis(mouse("Mouse Y", AxisSource::MouseY, 0.1f));
    map.AddAxis(mouse("Mouse ScrollWheel", AxisSource::MouseScroll, 0.1f));
    map.SetButton("Fire1", {KeyCode::Mouse0, KeyCode::LeftControl});
    map.SetButton("Fire2", {KeyCode::Mouse1, KeyCode::LeftAlt});
    map.SetButton("Fire3", {KeyCode::Mouse2});
    map.SetButton("Jump", {KeyCode::Space});
    map.SetButton("Submit", {KeyCode::Return});
    map.SetButton("Cancel", {KeyCode::Escape});
    return map;
}

// Appends without looking for the name, so adding "Horizontal" to the defaults leaves A/D bound
// too; call RemoveAxis first to replace it.
void InputMap::AddAxis(AxisBinding binding) {
    axes.push_back(std::move(binding));
}

// The new list replaces the old one whole, so keys to be kept must be passed again. An empty list
// keeps the name, and HasButton stays true for it.
void InputMap::SetButton(std::string name, std::vector<KeyCode> keys) {
    for (auto& b : buttons) {
        if (b.name == name) {
            b.keys = std::move(keys);
            return;
        }
    }
    buttons.push_back({std::move(name), std::move(keys)});
}

void InputMap::RemoveAxis(std::string_view name) {
    std::erase_if(axes, [&](const AxisBinding& b) { return b.name == name; });
}

void InputMap::RemoveButton(std::string_view name) {
    std::erase_if(buttons, [&](const ButtonBinding& b) { return b.name == name; });
}

void InputMap::Clear() {
    axes.clear();
    buttons.clear();
}

bool InputMap::HasAxis(std::string_view name) const {
    return std::any_of(axes.begin(), axes.end(), [&](const AxisBinding& b) { return b.name == name; });
}

bool InputMap::HasButton(std::string_view name) const {
    return std::any_of(buttons.begin(), buttons.end(),
                       [&](const ButtonBinding& b) { return b.name == name; });
}

}  // namespace arena
