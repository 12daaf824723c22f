#pragma once
// InputManager: the virtual controls game code reads. On desktop they come from the device (the
// engine's named axes and buttons, or the key bindings of InputSettingManager); on mobile, or when
// useMobileInputOnNonMobile is set, from simulated axes and buttons that on-screen controls write
// by name through the Set... functions.
//
// A simulated press or release written in frame N reports went-down / went-up in frame N+1, so a
// control that writes during pointer events is seen by the next frame's readers exactly once.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/base/vector.h"
#include "engine/input/key_code.h"

namespace arena {

class InputManager {
public:
    InputManager() = delete;

    class SimulateButton {
    public:
        int32_t lastPressedFrame = -5;  ///< frame of the press that started the current hold
        int32_t releasedFrame = -5;     ///< frame of the last release
        bool pressed = false;

        bool GetButton() const { return pressed; }
        bool GetButtonDown() const;
        bool GetButtonUp() const;
        /// Starts a hold; a press while held changes nothing.
        void Press();
        /// Always records a release, held or not.
        void Release();
    };

    class SimulateAxis {
    public:
        float value = 0;
        float GetValue() const { return value; }
        void Update(float v) { value = v; }
    };

    /// Forces the simulated source on non-mobile platforms (the local player's character sets it).
    static inline bool useMobileInputOnNonMobile = false;

    /// A live InputSettingManager exists.
    static bool HasInputSetting();
    /// The key bound to `keyName` in the live InputSettingManager; None when unbound or when there
    /// is no manager.
    static KeyCode GetInputKeyCode(const std::string& keyName);

    static float GetAxis(const std::string& name, bool raw);
    static bool GetButton(const std::string& name);
    static bool GetButtonDown(const std::string& name);
    static bool GetButtonUp(const std::string& name);

    // Simulated input, written by on-screen controls; entries are made on first write.
    static void SetButtonDown(const std::string& name);
    static void SetButtonUp(const std::string& name);
    static void SetAxisPositive(const std::string& name);
    static void SetAxisNegative(const std::string& name);
    static void SetAxisZero(const std::string& name);
    static void SetAxis(const std::string& name, float value);

    /// Pointer position in screen pixels from the device (z = 0), on every platform.
    static Vector3 MousePosition();

    /// Whether the simulated source answers now.
    static bool UsesSimulatedInput();
    /// Adds the device buttons the game reads that the engine's standard map lacks ("Reload" on R,
    /// "Dash" on left shift), leaving existing bindings alone. Programs call it at start-up.
    static void AddDeviceBindings();

private:
    static std::unordered_map<std::string, SimulateButton> simulateInputs;
    static std::unordered_map<std::string, SimulateAxis> simulateAxis;
    static const bool resetRegistered;
};

}  // namespace arena
