#include "src/input/mobile_swipe_and_pinch_area.h"

#include "engine/scene/scene_object.h"
#include "src/input/mobile_pinch_area.h"
#include "src/input/mobile_swipe_area.h"

namespace arena {

ARENA_REGISTER(MobileSwipeAndPinchArea)

MobileSwipeArea* MobileSwipeAndPinchArea::CacheMobileSwipeArea() {
    if (!cacheMobileSwipeArea) cacheMobileSwipeArea.Reset(GetComponent<MobileSwipeArea>());
    return cacheMobileSwipeArea.Get();
}

MobilePinchArea* MobileSwipeAndPinchArea::CacheMobilePinchArea() {
    if (!cacheMobilePinchArea) cacheMobilePinchArea.Reset(GetComponent<MobilePinchArea>());
    return cacheMobilePinchArea.Get();
}

void MobileSwipeAndPinchArea::OnPointerDown(const PointerEvent& e) {
    ++pointerCount;
    if (pointerCount > 2) return;  // a third finger neither swipes nor pinches
    if (MobilePinchArea* pinch = CacheMobilePinchArea()) pinch->PointerDown(e.pointerId);
    if (pointerCount == 1)
        if (MobileSwipeArea* swipe = CacheMobileSwipeArea()) swipe->PointerDown(e.pointerId);
}

void MobileSwipeAndPinchArea::OnPointerUp(const PointerEvent& e) {
    pointerCount = pointerCount > 0 ? pointerCount - 1 : 0;
    MobilePinchArea* pinch = CacheMobilePinchArea();
    // The last finger leaves the pinch's list too: kept there, it would be the first of the next
    // pinch's two, and that pinch would read a finger long gone.
    if (pinch != nullptr) pinch->PointerUp(e.pointerId);
    MobileSwipeArea* swipe = CacheMobileSwipeArea();
    if (swipe == nullptr) return;
    if (pointerCount == 0) {
        swipe->PointerUp();
    } else if (swipe->IsDragging() && swipe->PointerId() == e.pointerId && pinch != nullptr &&
               !pinch->Pointers().empty()) {
        // The swiping finger lifted while another stays: the swipe goes on with that one.
        swipe->PointerDown(pinch->Pointers().front());
    }
}

void MobileSwipeAndPinchArea::OnFrame() {
    if (MobilePinchArea* pinch = CacheMobilePinchArea()) pinch->SetEnabled(pointerCount >= 2);
}

}  // namespace arena
