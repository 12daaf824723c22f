/*
 * Writes the frame-to-frame movement of one finger to two axes. A pointer down, from the event
 * system or from a router on the same object, stores the finger's id and position; each frame then
 * takes the difference from the stored position and replaces it. Without a swipe the frame step
 * writes zeros.
 */
#include "src/input/mobile_swipe_area.h"

#include "engine/reflect/field_traits.h"
#include "engine/scene/scene_object.h"
#include "src/input/input_manager.h"
#include "src/input/mobile_swipe_and_pinch_area.h"

namespace arena {

namespace {

/// A combined area on the same object routes the pointers itself.
bool Routed(const SceneComponent& area) {
    const auto* router = area.GetComponent<MobileSwipeAndPinchArea>();
    return router != nullptr && router->IsActiveAndEnabled();
}

}  // namespace

void MobileSwipeArea::Describe(Fields<MobileSwipeArea>& f) {
    f("useAxisX", &MobileSwipeArea::useAxisX)("useAxisY", &MobileSwipeArea::useAxisY);
    f("axisXName", &MobileSwipeArea::axisXName)("axisYName", &MobileSwipeArea::axisYName);
    f("xSensitivity", &MobileSwipeArea::xSensitivity)("ySensitivity", &MobileSwipeArea::ySensitivity);
}

ARENA_REGISTER(MobileSwipeArea)

void MobileSwipeArea::UpdateVirtualAxes(Vector2 value) {
    if (useAxisX) InputManager::SetAxis(axisXName, value.x);
    if (useAxisY) InputManager::SetAxis(axisYName, value.y);
}

// Storing the current position makes the first difference start from this finger. When the router
// hands the swipe from a finger at x 100 to one at x 500, the 400 pixels between them are not
// written as movement.
void MobileSwipeArea::PointerDown(int id) {
    pointerId = id;
    previousTouchPosition = GetPointerPosition(id);
    isDragging = true;
}

void MobileSwipeArea::PointerUp() {
    isDragging = false;
}

void MobileSwipeArea::OnPointerDown(const PointerEvent& e) {
    if (!Routed(*this)) PointerDown(e.pointerId);
}

// A second finger's up has another id and leaves the swipe running.
void MobileSwipeArea::OnPointerUp(const PointerEvent& e) {
    if (!Routed(*this) && e.pointerId == pointerId) PointerUp();
}

void MobileSwipeArea::OnDisable() {
    isDragging = false;
    UpdateVirtualAxes(Vector2::Zero());
}

void MobileSwipeArea::OnFrame() {
    // Checked before the position is read: a missing touch reads as (0, 0) and would be written as
    // a large jump.
    if (isDragging && !HasPointer(pointerId)) isDragging = false;
    if (!isDragging) {
        UpdateVirtualAxes(Vector2::Zero());
        return;
    }
    correctPointerId = TouchIndexOf(pointerId);
    const Vector2 p = GetPointerPosition(pointerId);
    const Vector2 d = p - previousTouchPosition;
    // Moving the reference every frame makes the axes a per-frame change: x at 300, 310 and 310
    // writes 10 and then 0 at sensitivity 1.
    previousTouchPosition = p;
    UpdateVirtualAxes({d.x * xSensitivity, d.y * ySensitivity});
}

}  // namespace arena
