#pragma once
// MobileSwipeAndPinchArea: one area that swipes with one finger and pinches with two, routing its
// pointers to the MobileSwipeArea and MobilePinchArea on the same object. The pinch runs only while
// two fingers are down, so the swipe's finger alone never zooms.

#include <cstdint>

#include "engine/scene/ref.h"
#include "engine/ui/pointer_events.h"
#include "src/input/mobile_input_component.h"

namespace arena {

class MobilePinchArea;
class MobileSwipeArea;

class MobileSwipeAndPinchArea : public MobileInputComponent,
                                public PointerDownHandler,
                                public PointerUpHandler {
    ARENA_OBJECT(MobileSwipeAndPinchArea, MobileInputComponent)
public:
    /// The swipe and pinch areas on the same object, looked up on first use; null without one.
    MobileSwipeArea* CacheMobileSwipeArea();
    MobilePinchArea* CacheMobilePinchArea();
    /// Fingers on the area now.
    int32_t PointerCount() const { return pointerCount; }

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;

protected:
    void OnFrame() override;

private:
    Ref<MobileSwipeArea> cacheMobileSwipeArea;
    Ref<MobilePinchArea> cacheMobilePinchArea;
    int32_t pointerCount = 0;
};

}  // namespace arena
