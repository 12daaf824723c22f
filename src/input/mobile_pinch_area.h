#pragma once
// MobilePinchArea: an on-screen area that writes how much its first two fingers closed this frame
// (pixels of distance times the sensitivity) to a simulated axis: positive while they close,
// negative while they spread, 0 with fewer than two fingers on it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/pointer_events.h"
#include "src/input/mobile_input_component.h"

namespace arena {

class MobilePinchArea : public MobileInputComponent, public PointerDownHandler, public PointerUpHandler {
    ARENA_OBJECT(MobilePinchArea, MobileInputComponent)
public:
    std::string axisName = "Mouse ScrollWheel";
    float sensitivity = 1;  ///< axis units per pixel of distance

    /// Lists pointer `id` (once); a MobileSwipeAndPinchArea on the object calls these.
    void PointerDown(int id);
    void PointerUp(int id);
    /// Pointer ids on the area, in order of arrival.
    const std::vector<int32_t>& Pointers() const { return pointers; }

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;

    static void Describe(Fields<MobilePinchArea>& f);

protected:
    void OnFrame() override;
    /// Writes 0: a pinch switched off mid-gesture would otherwise leave the camera zooming.
    void OnDisable() override;

private:
    std::vector<int32_t> pointers;
};

}  // namespace arena
