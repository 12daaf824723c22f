#pragma once
// The device input state of the process: keys, mouse, touches and the named axes and buttons of
// the input map.
//
// Writers (the client's device backend, a headless behaviour, a test) report changes at any time;
// readers see a snapshot that changes only in the frame loop's input slot. So every reader in a
// frame sees the same state, and a change written during frame N shows from frame N+1 on. A key
// pressed and released between two input slots still reports both edges (down and up, not held)
// in the next frame; a touch that begins and ends between two slots reports Began in one frame
// and Ended in the next. Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "engine/base/vector.h"
#include "engine/input/input_map.h"
#include "engine/input/key_code.h"

namespace arena {

class EngineSystem;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = -1;
    Vector2 position;       ///< screen pixels, origin bottom-left
    Vector2 deltaPosition;  ///< pixels moved since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

/// A device backend the input slot asks for fresh events before it takes the snapshot.
class InputBackend {
public:
    virtual ~InputBackend() = default;
    /// Writes pending device events through Input's writing functions. Must not read input.
    virtual void Pump() = 0;
};

class Input {
public:
    Input() = delete;

    // Reading: the snapshot of the current frame.
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);  ///< went down since the previous frame
    static bool GetKeyUp(KeyCode key);    ///< went up since the previous frame
    /// By key name (see KeyCodeFromName); an unknown name is never held.
    static bool GetKey(std::string_view keyName);
    static bool GetKeyDown(std::string_view keyName);
    static bool GetKeyUp(std::string_view keyName);
    static bool AnyKey();
    static bool AnyKeyDown();

    /// Pointer position in screen pixels, origin bottom-left, y up.
    static Vector2 MousePosition();
    /// Pointer movement since the previous frame, pixels.
    static Vector2 MouseDelta();
    /// Wheel steps since the previous frame (positive away from the user).
    static float MouseScrollDelta();
    /// Button 0 left, 1 right, 2 middle; others read false.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);

    static int TouchCount();
    /// The touch at `index` of this frame's list; a default Touch (fingerId -1) out of range.
    static Touch GetTouch(int index);
    static const std::vector<Touch>& Touches();
    /// The text typed since the previous frame, UTF-8, in typing order (a device's key repeat
    /// included); editing keys (backspace, arrows, Enter) are keys, not text.
    static const std::string& TypedText();

    /// The named axis, smoothed; 0 for an unknown name.
    static float GetAxis(std::string_view name);
    /// The named axis without smoothing: -1, 0 or 1 for keys; 0 for an unknown name.
    static float GetAxisRaw(std::string_view name);
    /// Any key of the named button held; false for an unknown name.
    static bool GetButton(std::string_view name);
    /// The button went from not held to held (or was tapped) since the previous frame.
    static bool GetButtonDown(std::string_view name);
    /// The button went from held to not held since the previous frame.
    static bool GetButtonUp(std::string_view name);

    // Writing: seen from the next input slot on.
    static void SetKey(KeyCode key, bool down);
    /// By key name; an unknown name logs a warning and changes nothing.
    static void SetKey(std::string_view keyName, bool down);
    static void SetMousePosition(Vector2 position);
    /// Relative movement (pointer captured); moves the position too.
    static void AddMouseDelta(Vector2 delta);
    static void AddMouseScroll(float steps);
    static void SetMouseButton(int button, bool down);
    /// Began starts (or restarts) touch `fingerId`; Moved and Stationary move it (starting it
    /// when unknown); Ended and Canceled finish it.
    static void WriteTouch(int fingerId, Vector2 position, TouchPhase phase);
    /// Text the user typed (UTF-8), as the device's text events deliver it.
    static void AddTypedText(std::string_view text);
    /// Releases every key and button and cancels every touch (focus lost, backend gone).
    static void ReleaseAll();

    // Configuration.
    static InputMap& Map();
    /// Replaces the map and clears every axis's smoothed value.
    static void SetMap(InputMap map);
    /// The backend asked for events each input slot; null for none. Not owned.
    static void SetBackend(InputBackend* backend);

    // Frame.
    /// Adds the input slot to the frame loop (again after FrameLoop::ResetForTests).
    static void Install();
    /// The frame loop system whose PollInput pumps the backend and calls AdvanceFrame.
    static EngineSystem& System();
    /// Takes the snapshot for a new frame and moves the smoothed axes by `deltaTime` seconds.
    static void AdvanceFrame(float deltaTime);
    /// Forgets every state, restores InputMap::Defaults() and drops the backend.
    static void ResetForTests();
};

}  // namespace arena
