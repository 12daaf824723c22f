#pragma once
// The named axes and buttons: which keys and mouse movements stand behind each name and how an
// axis is smoothed. Several bindings may share a name; the one with the largest value answers.

#include <string>
#include <string_view>
#include <vector>

#include "engine/input/key_code.h"

namespace arena {

enum class AxisSource {
    Keys,         ///< negative and positive keys
    MouseX,       ///< pointer movement since the last frame, pixels
    MouseY,       ///< pointer movement since the last frame, pixels (up is positive)
    MouseScroll,  ///< wheel steps since the last frame
};

struct AxisBinding {
    std::string name;
    AxisSource source = AxisSource::Keys;
    KeyCode negative = KeyCode::None;
    KeyCode positive = KeyCode::None;
    KeyCode altNegative = KeyCode::None;
    KeyCode altPositive = KeyCode::None;
    /// Keys: units per second the smoothed value moves towards a held direction. Mouse: the
    /// factor on the movement.
    float sensitivity = 3;
    /// Keys: units per second the smoothed value falls back to 0 when no key is held.
    float gravity = 3;
    /// Values closer to 0 than this read as 0.
    float dead = 0.001f;
    /// Keys: pressing the opposite direction jumps to 0 first instead of sliding through it.
    bool snap = true;
    bool invert = false;
};

struct ButtonBinding {
    std::string name;
    std::vector<KeyCode> keys;  ///< any of them holds the button
};

class InputMap {
public:
    /// The engine's standard names: "Horizontal" (A/D, Left/Right), "Vertical" (S/W, Down/Up),
    /// "Mouse X", "Mouse Y", "Mouse ScrollWheel", "Fire1" (mouse 0, left ctrl), "Fire2" (mouse 1,
    /// left alt), "Fire3" (mouse 2), "Jump" (space), "Submit" (return),
    /// "Cancel" (escape).
    static InputMap Defaults();

    /// Adds a binding (a name may have several).
    void AddAxis(AxisBinding binding);
    /// Replaces every binding of the name with the given keys, or adds it.
    void SetButton(std::string name, std::vector<KeyCode> keys);
    void RemoveAxis(std::string_view name);
    void RemoveButton(std::string_view name);
    void Clear();

    bool HasAxis(std::string_view name) const;
    bool HasButton(std::string_view name) const;
    const std::vector<AxisBinding>& Axes() const { return axes; }
    const std::vector<ButtonBinding>& Buttons() const { return buttons; }

private:
    std::vector<AxisBinding> axes;
    std::vector<ButtonBinding> buttons;
};

}  // namespace arena
