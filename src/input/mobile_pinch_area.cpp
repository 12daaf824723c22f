/*
 * Measures how the distance between two listed fingers changed since the last frame and writes it
 * to an axis. Fingers enter the list from this area's own events or from a router on the same
 * object, and the frame step reads the first two. The axis is written every frame, so it drops to
 * 0 once the pinch stops.
 */
#include "src/input/mobile_pinch_area.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/reflect/field_traits.h"
#include "engine/scene/scene_object.h"
#include "src/input/input_manager.h"
#include "src/input/mobile_swipe_and_pinch_area.h"

namespace arena {

namespace {

// An enabled router calls PointerDown and PointerUp itself, so the area's own handlers must then
// ignore the event. A disabled router does not count.
bool Routed(const SceneComponent& area) {
    const auto* router = area.GetComponent<MobileSwipeAndPinchArea>();
    return router != nullptr && router->IsActiveAndEnabled();
}

}  // namespace

void MobilePinchArea::Describe(Fields<MobilePinchArea>& f) {
    f("axisName", &MobilePinchArea::axisName)("sensitivity", &MobilePinchArea::sensitivity);
}

ARENA_REGISTER(MobilePinchArea)

void MobilePinchArea::PointerDown(int id) {
    if (std::find(pointers.begin(), pointers.end(), id) == pointers.end()) pointers.push_back(id);
}

void MobilePinchArea::PointerUp(int id) {
    std::erase(pointers, id);
}

void MobilePinchArea::OnPointerDown(const PointerEvent& e) {
    if (!Routed(*this)) PointerDown(e.pointerId);
}

void MobilePinchArea::OnPointerUp(const PointerEvent& e) {
    if (!Routed(*this)) PointerUp(e.pointerId);
}

// The finger list is kept: the router disables this area while one finger is down, and that finger
// must still be listed when a second one lands.
void MobilePinchArea::OnDisable() {
    InputManager::SetAxis(axisName, 0);
}

void MobilePinchArea::OnFrame() {
    float v = 0;
    if (pointers.size() >= 2) {
        // A listed finger the device no longer reports pinches nothing.
        const int a = TouchIndexOf(pointers[0]);
        const int b = TouchIndexOf(pointers[1]);
        if (a >= 0 && b >= 0) {
            const Touch ta = Input::GetTouch(a);
            const Touch tb = Input::GetTouch(b);
            // Position minus delta is where each finger was a frame ago. Fingers 200 pixels apart
            // before and 180 now give 20 times the sensitivity.
            const float previous =
                ((ta.position - ta.deltaPosition) - (tb.position - tb.deltaPosition)).Magnitude();
            const float current = (ta.position - tb.position).Magnitude();
            v = (previous - current) * sensitivity;
        }
    }
    InputManager::SetAxis(axisName, v);
}

}  // namespace arena
