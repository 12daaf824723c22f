#pragma once
// MobileSwipeArea: an on-screen area that writes how far its finger moved this frame (screen
// pixels times the sensitivity, not normalised) to two simulated axes, and 0 while untouched.

#include <cstdint>
#include <string>

#include "engine/base/vector.h"
#include "engine/ui/pointer_events.h"
#include "src/input/mobile_input_component.h"

namespace arena {

class MobileSwipeArea : public MobileInputComponent, public PointerDownHandler, public PointerUpHandler {
    ARENA_OBJECT(MobileSwipeArea, MobileInputComponent)
public:
    bool useAxisX = true;
    bool useAxisY = true;
    std::string axisXName = "Horizontal";
    std::string axisYName = "Vertical";
    float xSensitivity = 1;  ///< axis units per pixel moved
    float ySensitivity = 1;

    void UpdateVirtualAxes(Vector2 value);
    bool IsDragging() const { return isDragging; }
    int32_t PointerId() const { return pointerId; }

    /// Starts a swipe with pointer `id` (a MobileSwipeAndPinchArea on the object calls these;
    /// the event system's own calls then go to it).
    void PointerDown(int id);
    void PointerUp();

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;

    static void Describe(Fields<MobileSwipeArea>& f);

protected:
    void OnFrame() override;
    void OnDisable() override;

private:
    int32_t pointerId = 0;
    int32_t correctPointerId = 0;  ///< index of pointerId's touch in this frame's list
    bool isDragging = false;
    Vector2 previousTouchPosition;
};

}  // namespace arena
