#pragma once
// EventSystem: routes the pointers of the device input state to UI elements, once a frame in the
// frame loop's input slot (right after the input snapshot). Each touch is a pointer (its finger
// id); the mouse's left button is pointer kMousePointerId, used while no finger touches.
//
// A pointer hits the topmost raycast-target graphic under it, in draw order, whose canvas
// groups block the pointer and whose masks contain the point; that graphic hides everything
// under it, handler or not. A pressed pointer keeps its press and drag targets until it is
// released (capture), so two fingers on two controls never swap. Main thread only.

#include <vector>

#include "engine/base/vector.h"
#include "engine/scene/ref.h"
#include "engine/ui/pointer_events.h"

namespace arena {

class EngineSystem;
class SceneComponent;

class EventSystem {
public:
    EventSystem() = delete;

    /// Pixels a pressed pointer moves before a drag begins.
    static float DragThreshold();
    static void SetDragThreshold(float pixels);
    /// Whether the mouse is a pointer (default true); touches always are.
    static void SetMouseEnabled(bool enabled);

    /// The object of the topmost raycast target at a screen point, or null.
    static SceneObject* Raycast(Vector2 screenPoint);
    /// Whether the pointer was over a raycast target in the last processed frame.
    static bool IsPointerOverUi(int pointerId = kMousePointerId);
    /// Whether any pointer was over a raycast target in the last processed frame.
    static bool IsAnyPointerOverUi();

    /// The component holding the keyboard (a text field), or null.
    static SceneComponent* KeyboardFocus();
    /// Gives the keyboard to a focusable component (null takes it away).
    static void SetKeyboardFocus(SceneComponent* component);
    /// A text field has the keyboard, so keys should not also drive the game.
    static bool IsTextInputFocused();

    /// Reads the input snapshot and sends this frame's pointer events. A headless process has
    /// no pointing device: no pointers and no raycasts (those it had end, cancelled).
    static void Process();
    /// Adds the event system to the frame loop after the input slot (again after a reset).
    static void Install();
    static EngineSystem& System();
    static void ResetForTests();
};

}  // namespace arena
