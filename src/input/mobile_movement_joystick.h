#pragma once
// MobileMovementJoystick: an on-screen stick over an area. The knob (and the ring around it) jump
// to where the finger lands, and the finger's travel from there, up to `movementRange`, is written
// to two simulated axes as -1 to 1. Authored with "Horizontal" / "Vertical" it walks; with
// "Mouse X" / "Mouse Y" it aims (and the character fires while it aims).
//
// Positions are the elements' pivots in screen pixels; the range and the remembered rest place
// are in canvas units, so a phone of another size (or a resize) keeps the stick's feel and place.

#include <cstdint>
#include <string>

#include "engine/base/vector.h"
#include "engine/scene/ref.h"
#include "engine/ui/pointer_events.h"
#include "src/input/mobile_input_component.h"

namespace arena {

class MobileMovementJoystick : public MobileInputComponent,
                               public PointerDownHandler,
                               public PointerUpHandler {
    ARENA_OBJECT(MobileMovementJoystick, MobileInputComponent)
public:
    /// Largest knob travel in canvas units (screen pixels at a canvas scale of 1); the axis
    /// value is travel / range.
    int32_t movementRange = 150;
    bool useAxisX = true;
    bool useAxisY = true;
    std::string axisXName = "Horizontal";
    std::string axisYName = "Vertical";
    /// Share of the range (0-1) within which the axes stay 0, so a resting thumb does not creep.
    float deadZone = 0;
    Ref<RectTransform> movementBackground;  ///< optional ring that follows the knob's start point
    Ref<RectTransform> movementController;  ///< the knob

    /// Writes `value.x` to axisXName if useAxisX and `value.y` to axisYName if useAxisY.
    void UpdateVirtualAxes(Vector2 value);
    bool IsDragging() const { return isDragging; }
    /// The pointer that holds the stick (while dragging).
    int32_t PointerId() const { return pointerId; }

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;

    static void Describe(Fields<MobileMovementJoystick>& f);

protected:
    void OnStart() override;
    void OnFrame() override;
    /// Hidden while held: the knob goes home and the axes read 0 (they would keep the last value).
    void OnDisable() override;

private:
    void Remember();
    void EndDrag();
    void PlaceRing();

    bool remembered = false;
    Vector3 backgroundOffset;           ///< ring minus knob at start, canvas units
    Vector3 defaultControllerPosition;  ///< the knob's anchored position at rest, canvas units
    Vector2 startDragPosition;          ///< screen pixels where the drag began
    int32_t pointerId = 0;
    int32_t correctPointerId = 0;  ///< index of pointerId's touch in this frame's list
    bool isDragging = false;
};

}  // namespace arena
