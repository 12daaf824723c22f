/*
 * Scrolls by shifting the content's anchored position within the viewport. Drags and wheel steps
 * become a delta in canvas units for MoveBy, which turns it into a normalized position;
 * SetNormalizedPosition clamps that, moves the content and raises onValueChanged if the position
 * reads differently afterwards. The content must be a direct child of the viewport, because its
 * RectInParent is compared with the viewport's size.
 */
#include "engine/ui/scroll_view.h"

#include <algorithm>

#include "engine/base/math_util.h"
#include "engine/scene/ref_fields.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace arena {

void ScrollView::Describe(Fields<ScrollView>& f) {
    f("content", &ScrollView::content);
    f("viewport", &ScrollView::viewport);
    f("horizontal", &ScrollView::horizontal);
    f("vertical", &ScrollView::vertical);
    f("scrollSensitivity", &ScrollView::scrollSensitivity);
}

ARENA_REGISTER(ScrollView)

RectTransform* ScrollView::Viewport() const {
    if (RectTransform* v = viewport.Get()) return v;
    return GetComponent<RectTransform>();
}

// With a viewport 100 wide and content 300 wide, r.x runs from 0 to -200, so r.x = -50 reads -50 /
// -200 = 0.25. The size checks also keep the divisor from being zero.
Vector2 ScrollView::NormalizedPosition() const {
    RectTransform* c = content.Get();
    RectTransform* v = Viewport();
    if (!c || !v) return {0, 1};
    const Rect r = c->RectInParent();
    const Vector2 vp = v->Size();
    Vector2 out{0, 1};
    // Content minimum edge runs from 0 (start shown) to viewport - content (end shown).
    if (r.width > vp.x) out.x = math::Clamp01(r.x / (vp.x - r.width));
    if (r.height > vp.y) out.y = math::Clamp01(r.y / (vp.y - r.height));
    return out;
}

void ScrollView::SetNormalizedPosition(Vector2 position) {
    RectTransform* c = content.Get();
    RectTransform* v = Viewport();
    if (!c || !v) return;
    const Vector2 before = NormalizedPosition();
    const Rect r = c->RectInParent();
    const Vector2 vp = v->Size();
    Vector2 target = r.Min();
    target.x = r.width > vp.x ? (vp.x - r.width) * math::Clamp01(position.x) : 0;
    // Content that fits sits at the top of the viewport.
    target.y = r.height > vp.y ? (vp.y - r.height) * math::Clamp01(position.y) : vp.y - r.height;
    // Shifting by the difference works whatever the content's anchors and pivot are.
    c->SetAnchoredPosition(c->AnchoredPosition() + (target - r.Min()));
    const Vector2 after = NormalizedPosition();
    if (after != before) onValueChanged(after);
}

void ScrollView::MoveBy(Vector2 delta) {
    RectTransform* c = content.Get();
    RectTransform* v = Viewport();
    if (!c || !v) return;
    const Rect r = c->RectInParent();
    const Vector2 vp = v->Size();
    Vector2 pos = NormalizedPosition();
    // The result may leave 0-1 here; SetNormalizedPosition clamps it. An axis that is switched off
    // keeps its current position.
    if (horizontal && r.width > vp.x) pos.x = (r.x + delta.x) / (vp.x - r.width);
    if (vertical && r.height > vp.y) pos.y = (r.y + delta.y) / (vp.y - r.height);
    SetNormalizedPosition(pos);
}

void ScrollView::OnBeginDrag(const PointerEvent&) {
    dragging = true;
}

void ScrollView::OnDrag(const PointerEvent& e) {
    RectTransform* v = Viewport();
    Canvas* canvas = v ? v->RootCanvas() : nullptr;
    // Pointer movement is in screen pixels: 30 pixels at scale 1.5 move the content 20 units.
    const float scale = canvas ? canvas->ScaleFactor() : 1;
    MoveBy(e.delta / scale);
}

void ScrollView::OnEndDrag(const PointerEvent&) {
    dragging = false;
}

void ScrollView::OnScroll(const PointerEvent&, float steps) {
    // A wheel turned away from the user shows what lies above.
    MoveBy({0, -steps * scrollSensitivity});
}

}  // namespace arena
