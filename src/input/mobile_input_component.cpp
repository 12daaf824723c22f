/*
 * Finds touches by finger id and converts between an element's rectangle, its anchored position
 * and screen pixels. A missing touch gives a fallback value rather than an error, so a caller that
 * must tell the difference asks HasPointer first.
 */
#include "src/input/mobile_input_component.h"

#include "engine/app/application.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace arena {

ARENA_REGISTER(MobileInputComponent)

int MobileInputComponent::TouchIndexOf(int id) {
    const std::vector<Touch>& touches = Input::Touches();
    for (size_t i = 0; i < touches.size(); ++i)
        if (touches[i].fingerId == id) return static_cast<int>(i);
    return -1;
}

Vector2 MobileInputComponent::GetPointerPosition(int id) {
    if (!Application::IsMobilePlatform()) return Input::MousePosition();
    const int index = TouchIndexOf(id);
    return index < 0 ? Vector2::Zero() : Input::GetTouch(index).position;
}

bool MobileInputComponent::HasPointer(int id) {
    return !Application::IsMobilePlatform() || TouchIndexOf(id) >= 0;
}

Vector2 MobileInputComponent::ScreenPosition(const RectTransform& rect) {
    const Rect r = rect.ScreenRect();
    const Vector2 pivot = rect.Pivot();
    // With x 100, width 200 and pivot 0.5 the result is x 200.
    return {r.x + r.width * pivot.x, r.y + r.height * pivot.y};
}

void MobileInputComponent::SetScreenPosition(RectTransform& rect, Vector2 screen) {
    // Anchored positions are in canvas units, so the pixel distance is divided by the scale: 30
    // pixels at scale 2 move the element 15 units.
    const Vector2 move = (screen - ScreenPosition(rect)) / PixelsPerUnit(rect);
    rect.SetAnchoredPosition(rect.AnchoredPosition() + move);
}

float MobileInputComponent::PixelsPerUnit(const RectTransform& rect) {
    const Canvas* canvas = rect.RootCanvas();
    const float scale = canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
    // Callers divide by this result, so a scale of zero or less becomes 1.
    return scale > 0 ? scale : 1.0f;
}

}  // namespace arena
