/*
 * Answers axis and button queries from one of two sources, chosen anew on each call. The simulated
 * source reads two static maps that the Set functions fill by name; a name not yet written reads
 * as 0 or not pressed. The device source uses the engine's axes and, for buttons, the bound keys
 * while an InputSettingManager is live, else the engine's named buttons. Simulated presses and
 * releases are detected by comparing frame numbers, so nothing has to be cleared at the end of a
 * frame.
 */
#include "src/input/input_manager.h"

#include "engine/app/application.h"
#include "engine/base/time.h"
#include "engine/input/input.h"
#include "src/core/static_reset.h"
#include "src/input/input_setting_manager.h"

namespace arena {

std::unordered_map<std::string, InputManager::SimulateButton> InputManager::simulateInputs;
std::unordered_map<std::string, InputManager::SimulateAxis> InputManager::simulateAxis;
// Clears held buttons and axis values along with the override flag, so a press without its release
// does not outlive a reset.
const bool InputManager::resetRegistered = StaticResets::Add([] {
    simulateInputs.clear();
    simulateAxis.clear();
    useMobileInputOnNonMobile = false;
});

namespace {

int32_t CurrentFrame() {
    return static_cast<int32_t>(Time::FrameCount());
}

template <typename Map>
auto* FindEntry(Map& map, const std::string& name) {
    // Using find instead of operator[] keeps queries from creating entries.
    auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

bool InputManager::SimulateButton::GetButtonDown() const {
    // A press in frame 10 shows in frame 11 alone. The default of -5 keeps a new entry from
    // matching any frame from 0 on.
    return CurrentFrame() == lastPressedFrame + 1;
}

bool InputManager::SimulateButton::GetButtonUp() const {
    return CurrentFrame() == releasedFrame + 1;
}

void InputManager::SimulateButton::Press() {
    // Without this, a control that repeats the call while held would move lastPressedFrame on and
    // report a new press each time.
    if (pressed) return;
    pressed = true;
    lastPressedFrame = CurrentFrame();
}

void InputManager::SimulateButton::Release() {
    pressed = false;
    // lastPressedFrame is left alone, so a tap pressed and released within frame 10 reports both
    // down and up in frame 11, while GetButton is already false.
    releasedFrame = CurrentFrame();
}

bool InputManager::UsesSimulatedInput() {
    return useMobileInputOnNonMobile || Application::IsMobilePlatform();
}

bool InputManager::HasInputSetting() {
    return InputSettingManager::Singleton() != nullptr;
}

KeyCode InputManager::GetInputKeyCode(const std::string& keyName) {
    InputSettingManager* manager = InputSettingManager::Singleton();
    if (!manager) return KeyCode::None;
    const auto& bindings = manager->Settings();
    auto it = bindings.find(keyName);
    return it == bindings.end() ? KeyCode::None : it->second;
}

float InputManager::GetAxis(const std::string& name, bool raw) {
    if (!UsesSimulatedInput()) return raw ? Input::GetAxisRaw(name) : Input::GetAxis(name);
    const SimulateAxis* axis = FindEntry(simulateAxis, name);
    const float v = axis ? axis->GetValue() : 0.0f;
    if (!raw) return v;
    // Raw keeps only the sign: 0.3 becomes 1 and -0.3 becomes -1.
    return v > 0 ? 1.0f : v < 0 ? -1.0f : v;
}

bool InputManager::GetButton(const std::string& name) {
    if (UsesSimulatedInput()) {
        const SimulateButton* b = FindEntry(simulateInputs, name);
        return b && b->GetButton();
    }
    // A live manager replaces the named buttons entirely: an unbound name queries KeyCode::None
    // and does not fall back to Input::GetButton.
    if (HasInputSetting()) return Input::GetKey(GetInputKeyCode(name));
    return Input::GetButton(name);
}

bool InputManager::GetButtonDown(const std::string& name) {
    if (UsesSimulatedInput()) {
        const SimulateButton* b = FindEntry(simulateInputs, name);
        return b && b->GetButtonDown();
    }
    if (HasInputSetting()) return Input::GetKeyDown(GetInputKeyCode(name));
    return Input::GetButtonDown(name);
}

bool InputManager::GetButtonUp(const std::string& name) {
    if (UsesSimulatedInput()) {
        const SimulateButton* b = FindEntry(simulateInputs, name);
        return b && b->GetButtonUp();
    }
    if (HasInputSetting()) return Input::GetKeyUp(GetInputKeyCode(name));
    return Input::GetButtonUp(name);
}

void InputManager::SetButtonDown(const std::string& name) {
    simulateInputs[name].Press();
}

void InputManager::SetButtonUp(const std::string& name) {
    simulateInputs[name].Release();
}

void InputManager::SetAxisPositive(const std::string& name) {
    simulateAxis[name].Update(1);
}

void InputManager::SetAxisNegative(const std::string& name) {
    simulateAxis[name].Update(-1);
}

void InputManager::SetAxisZero(const std::string& name) {
    simulateAxis[name].Update(0);
}

void InputManager::SetAxis(const std::string& name, float value) {
    // The value holds until the next write, so a control must send 0 when let go.
    simulateAxis[name].Update(value);
}

Vector3 InputManager::MousePosition() {
    const Vector2 p = Input::MousePosition();
    return {p.x, p.y, 0};
}

void InputManager::AddDeviceBindings() {
    InputMap& map = Input::Map();
    if (!map.HasButton("Reload")) map.SetButton("Reload", {KeyCode::R});
    if (!map.HasButton("Dash")) map.SetButton("Dash", {KeyCode::LeftShift});
}

}  // namespace arena
