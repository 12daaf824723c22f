/*
 * Turns a finger's drag into two axis values and moves the knob to match. The rest layout is
 * recorded once, a pointer down then places knob and ring under the finger and fixes the drag's
 * start, and each frame measures the finger against that start. Ending the drag puts the knob and
 * ring back, while the axes are written by the frame step, by the pointer down and on disable.
 */
#include "src/input/mobile_movement_joystick.h"

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/reflect/field_traits.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "src/input/input_manager.h"

namespace arena {

void MobileMovementJoystick::Describe(Fields<MobileMovementJoystick>& f) {
    f("movementRange", &MobileMovementJoystick::movementRange);
    f("useAxisX", &MobileMovementJoystick::useAxisX)("useAxisY", &MobileMovementJoystick::useAxisY);
    f("axisXName", &MobileMovementJoystick::axisXName)("axisYName", &MobileMovementJoystick::axisYName);
    f("deadZone", &MobileMovementJoystick::deadZone);
    f("movementBackground", &MobileMovementJoystick::movementBackground);
    f("movementController", &MobileMovementJoystick::movementController);
}

ARENA_REGISTER(MobileMovementJoystick)

void MobileMovementJoystick::UpdateVirtualAxes(Vector2 value) {
    if (useAxisX) InputManager::SetAxis(axisXName, value.x);
    if (useAxisY) InputManager::SetAxis(axisYName, value.y);
}

// Records where the knob rests and how far the ring stands from it. It must run before anything
// moves the knob, since EndDrag restores this place. Without a knob nothing is marked as
// remembered, so a later call tries again.
void MobileMovementJoystick::Remember() {
    // A pointer can reach a freshly made stick before its start step.
    if (remembered) return;
    RectTransform* knob = movementController.Get();
    if (knob == nullptr) return;
    remembered = true;
    const Vector2 rest = knob->AnchoredPosition();
    defaultControllerPosition = {rest.x, rest.y, 0};
    if (const RectTransform* ring = movementBackground.Get()) {
        // Stored in canvas units so that it holds at another scale: a ring 20 pixels right of the
        // knob at scale 2 is kept as 10, and PlaceRing multiplies it back.
        const Vector2 offset = (ScreenPosition(*ring) - ScreenPosition(*knob)) / PixelsPerUnit(*knob);
        backgroundOffset = {offset.x, offset.y, 0};
    }
}

void MobileMovementJoystick::OnStart() {
    if (!movementController)
        Log::Warning("[MobileMovementJoystick] {} has no movementController: the stick does nothing",
                     text::ForLog(Object().Name()));
    Remember();
}

// Places the ring from the knob's current position, so the knob has to be moved first.
void MobileMovementJoystick::PlaceRing() {
    RectTransform* ring = movementBackground.Get();
    const RectTransform* knob = movementController.Get();
    if (ring == nullptr || knob == nullptr) return;
    SetScreenPosition(*ring, ScreenPosition(*knob) +
                                 Vector2{backgroundOffset.x, backgroundOffset.y} * PixelsPerUnit(*knob));
}

void MobileMovementJoystick::OnPointerDown(const PointerEvent& e) {
    Remember();
    RectTransform* knob = movementController.Get();
    if (knob == nullptr) return;
    pointerId = e.pointerId;
    SetScreenPosition(*knob, GetPointerPosition(pointerId));
    PlaceRing();
    startDragPosition = ScreenPosition(*knob);
    UpdateVirtualAxes(Vector2::Zero());
    isDragging = true;
}

void MobileMovementJoystick::OnPointerUp(const PointerEvent& e) {
    // Another finger that slid onto the area and off again leaves the holding one alone.
    if (!isDragging || e.pointerId != pointerId) return;
    EndDrag();
}

// Writes no axes: OnFrame falls through to its zero write after calling this, and OnDisable writes
// zeros itself.
void MobileMovementJoystick::EndDrag() {
    isDragging = false;
    if (RectTransform* knob = movementController.Get(); knob != nullptr && remembered) {
        knob->SetAnchoredPosition({defaultControllerPosition.x, defaultControllerPosition.y});
        PlaceRing();
    }
}

void MobileMovementJoystick::OnDisable() {
    if (isDragging) EndDrag();
    UpdateVirtualAxes(Vector2::Zero());
}

void MobileMovementJoystick::OnFrame() {
    RectTransform* knob = movementController.Get();
    // A finger the device no longer reports has let go, whether or not its up reached us.
    if (isDragging && !HasPointer(pointerId)) EndDrag();
    if (!isDragging || knob == nullptr) {
        UpdateVirtualAxes(Vector2::Zero());
        return;
    }
    correctPointerId = TouchIndexOf(pointerId);
    const float range = static_cast<float>(movementRange) * PixelsPerUnit(*knob);
    Vector2 d = GetPointerPosition(pointerId) - startDragPosition;
    // Limits the length and keeps the direction. With movementRange 150 at scale 2 the range is
    // 300 pixels, so a drag of (300, 400), 500 long, becomes (180, 240).
    if (d.Magnitude() > range) d = d.Normalized() * range;
    // An unused axis is dropped after the limit, so sideways travel still counts towards it: with
    // Y off, that same drag gives 180 pixels and an X value of 0.6.
    if (!useAxisX) d.x = 0;
    if (!useAxisY) d.y = 0;
    SetScreenPosition(*knob, startDragPosition + d);
    const bool resting = d.Magnitude() < deadZone * range;
    // Past the dead zone the value is not rescaled: with deadZone 0.2 and a range of 300, 50
    // pixels write 0 and 75 write 0.25. A range of zero or less writes 0 instead of dividing by
    // it.
    UpdateVirtualAxes(resting || range <= 0 ? Vector2::Zero() : d / range);
}

}  // namespace arena
