#pragma once
// MobileInputComponent: the base of the on-screen touch controls. Each control sits on a UI
// element, takes the pointer-down and pointer-up of the finger (or mouse) that touched it from the
// event system, and writes the InputManager's simulated axes and buttons by name every frame.
//
// Pointer ids are the touches' finger ids, not places in the touch list: a control reads its own
// finger by id, so another finger that goes down or up never changes what a control reads (with
// places, the movement stick would read the aim finger once a finger before it lifts).

#include "engine/base/vector.h"
#include "engine/scene/scene_component.h"

namespace arena {

class RectTransform;

class MobileInputComponent : public SceneComponent {
    ARENA_OBJECT(MobileInputComponent, SceneComponent)
public:
    /// Screen pixels (origin bottom-left) of pointer `id`: on a mobile platform the position of
    /// this frame's touch with that finger id, (0, 0) when there is none; elsewhere the mouse.
    static Vector2 GetPointerPosition(int id);
    /// Index in this frame's touch list of the touch with finger id `id`; -1 when there is none.
    static int TouchIndexOf(int id);
    /// Pointer `id` is reported this frame (the mouse always is off a mobile platform).
    static bool HasPointer(int id);

protected:
    /// The element's pivot in screen pixels: where a screen-space element stands.
    static Vector2 ScreenPosition(const RectTransform& rect);
    /// Moves the element so that its pivot lands on `screen` (pixels).
    static void SetScreenPosition(RectTransform& rect, Vector2 screen);
    /// Screen pixels per canvas unit where the element is drawn; 1 outside a canvas.
    static float PixelsPerUnit(const RectTransform& rect);
};

}  // namespace arena
