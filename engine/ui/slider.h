#pragma once
// Slider: a value between a minimum and a maximum, set by code, by a press on the slider and by
// dragging along it. The value is always clamped to the range (and rounded with whole numbers);
// the fill and handle follow it.

#include "engine/base/event.h"
#include "engine/scene/ref.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_call.h"

namespace arena {

class Slider : public Selectable, public DragHandler, public UiCallSource {
    ARENA_OBJECT(Slider, Selectable)
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    Ref<RectTransform> fillRect;    ///< stretched from the start to the value; optional
    Ref<RectTransform> handleRect;  ///< placed at the value; optional
    Direction direction = Direction::LeftToRight;
    /// Raised with the new value whenever it changes.
    Event<float> onValueChanged;
    /// Authored calls run after onValueChanged's handlers, with the value as text.
    std::vector<UiCall> onValueChangedCalls;

    float Value() const { return value; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float MinValue() const { return minValue; }
    float MaxValue() const { return maxValue; }
    /// Changing the range clamps the value again (and raises onValueChanged if that moved it).
    void SetMinValue(float v);
    void SetMaxValue(float v);
    bool WholeNumbers() const { return wholeNumbers; }
    void SetWholeNumbers(bool v);
    /// The value as 0-1 of the range (0 when the range is empty).
    float NormalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;

    void ListCalls(std::vector<std::pair<std::string, const std::vector<UiCall>*>>& out) const override {
        out.emplace_back("onValueChangedCalls", &onValueChangedCalls);
    }
    static void Describe(Fields<Slider>& f);

protected:
    void OnCreate() override;

private:
    float Clamped(float v) const;
    void Set(float v, bool notify);
    void SetFromPointer(Vector2 screenPoint);
    void UpdateVisuals();

    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    float value = 0;
};

}  // namespace arena
