/*
 * Tests touches against the element's screen rectangle or its inscribed circle.
 */
#include "src/input/ui_touch_area.h"

#include <algorithm>

#include "engine/reflect/field_traits.h"
#include "engine/ui/rect_transform.h"

namespace arena {

void UITouchArea::Describe(Fields<UITouchArea>& f) {
    f("round", &UITouchArea::round);
}

ARENA_REGISTER(UITouchArea)

bool UITouchArea::HitTest(Vector2 screenPoint) const {
    const RectTransform* rect = Rect();
    if (rect == nullptr) return false;
    const arena::Rect r = rect->ScreenRect();
    if (!round) return r.Contains(screenPoint);
    // The shorter side sets the radius: in a 200 by 100 rectangle it is 50, so a point 60 from the
    // centre misses.
    return (screenPoint - r.Center()).Magnitude() <= std::min(r.width, r.height) / 2;
}

}  // namespace arena
