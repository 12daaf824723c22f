/*
 * Keeps a number within a range and mirrors it in the anchors of a fill and a handle. Pointer
 * input becomes a fraction along the slider, then a value; code and pointer changes meet in Set,
 * which clamps, stores, updates the visuals and then notifies.
 */
#include "engine/ui/slider.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/base/math_util.h"
#include "engine/scene/ref_fields.h"
#include "engine/ui/rect_transform.h"

namespace arena {

void Slider::Describe(Fields<Slider>& f) {
    f("minValue", &Slider::minValue);
    f("maxValue", &Slider::maxValue);
    f("wholeNumbers", &Slider::wholeNumbers);
    f("value", &Slider::value);
    f("direction", &Slider::direction);
    f("fillRect", &Slider::fillRect);
    f("handleRect", &Slider::handleRect);
    f("onValueChangedCalls", &Slider::onValueChangedCalls);
}

ARENA_REGISTER(Slider)

float Slider::Clamped(float v) const {
    // NaN would pass through the clamp and never equal the stored value, so it becomes the
    // minimum.
    if (std::isnan(v)) v = minValue;
    // The range may be authored backwards, while std::clamp needs ordered bounds.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    // Rounding after clamping could leave a fractional range; keep the result inside it.
    if (wholeNumbers) v = std::clamp(std::round(v), std::ceil(lo), std::max(std::ceil(lo), std::floor(hi)));
    return v;
}

void Slider::Set(float v, bool notify) {
    v = Clamped(v);
    // Also ends the recursion when a handler sets the same value again.
    if (v == value) return;
    value = v;
    UpdateVisuals();
    if (!notify) return;
    // Copied first, so a handler that edits the list does not disturb this round. The value is
    // read after the handlers, so the calls get one that a handler has set meanwhile.
    std::vector<UiCall> calls = onValueChangedCalls;
    onValueChanged(value);
    InvokeCalls(calls, *this, fmt::format("{}", value));
}

void Slider::SetValue(float v) {
    Set(v, true);
}

void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::SetMinValue(float v) {
    minValue = v;
    Set(value, true);
    // Set returns early if the value stays, yet its fraction changes with the range: 5 in 0-10 is
    // 0.5, in 0-20 it is 0.25.
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    maxValue = v;
    Set(value, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool v) {
    wholeNumbers = v;
    Set(value, true);
}

float Slider::NormalizedValue() const {
    if (maxValue == minValue) return 0;
    // Holds for a backwards range too: 7.5 from 10 to 0 gives -2.5 / -10 = 0.25.
    return math::Clamp01((value - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float t) {
    SetValue(minValue + (maxValue - minValue) * math::Clamp01(t));
}

void Slider::SetFromPointer(Vector2 screenPoint) {
    auto* rect = GetComponent<RectTransform>();
    if (!rect) return;
    const Rect r = rect->ScreenRect();
    float t = 0;
    switch (direction) {
        case Direction::LeftToRight:
            t = r.width > 0 ? (screenPoint.x - r.x) / r.width : 0;
            break;
        case Direction::RightToLeft:
            t = r.width > 0 ? (r.XMax() - screenPoint.x) / r.width : 0;
            break;
        case Direction::BottomToTop:
            t = r.height > 0 ? (screenPoint.y - r.y) / r.height : 0;
            break;
        case Direction::TopToBottom:
            t = r.height > 0 ? (r.YMax() - screenPoint.y) / r.height : 0;
            break;
    }
    // A pointer beyond the ends gives t outside 0-1, which is clamped here, so dragging past an
    // end holds the slider there.
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEvent& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(const PointerEvent& e) {
    // Checked on each drag, since the slider can be disabled in the middle of one.
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::UpdateVisuals() {
    const float t = NormalizedValue();
    const bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    Vector2 lo = Vector2::Zero(), hi = Vector2::One();
    // References into lo and hi, so one branch serves both axes; the cross axis stays stretched
    // over 0-1. At t = 0.25 the fill spans 0-0.25, or 0.75-1 when reversed.
    float& loAxis = vertical ? lo.y : lo.x;
    float& hiAxis = vertical ? hi.y : hi.x;
    if (RectTransform* fill = fillRect.Get()) {
        if (reversed)
            loAxis = 1 - t;
        else
            hiAxis = t;
        fill->SetAnchors(lo, hi);
    }
    if (RectTransform* handle = handleRect.Get()) {
        Vector2 a = Vector2::Zero(), b = Vector2::One();
        (vertical ? a.y : a.x) = reversed ? 1 - t : t;
        (vertical ? b.y : b.x) = reversed ? 1 - t : t;
        // Both anchors share one point along the axis, so the handle's length there comes from its
        // sizeDelta alone.
        handle->SetAnchors(a, b);
    }
}

void Slider::OnCreate() {
    // Assigned directly, so correcting an authored value raises no event.
    value = Clamped(value);
    UpdateVisuals();
}

}  // namespace arena
