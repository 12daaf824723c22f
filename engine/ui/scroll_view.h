#pragma once
// ScrollView: moves a content rectangle inside a viewport by dragging and by the mouse wheel,
// kept inside the viewport's bounds (lists of rooms, products, scores). The content is a child
// of the viewport; give it a layout group that fits its height (or width) to its children, and
// the viewport a RectMask and a raycast graphic so that drags on empty space reach the view.
// A drag that starts on a button in the list scrolls and takes the press from the button.

#include "engine/base/event.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"

namespace arena {

class ScrollView : public SceneComponent,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler {
    ARENA_OBJECT(ScrollView, SceneComponent)
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  ///< this object's rectangle when empty
    bool horizontal = false;
    bool vertical = true;
    float scrollSensitivity = 20;  ///< canvas units per wheel step
    /// Raised with the new normalized position whenever the content moves.
    Event<Vector2> onValueChanged;

    /// 0-1 on each axis: x 0 shows the left edge, 1 the right; y 0 the bottom, 1 the top.
    /// An axis whose content fits the viewport reads 0 (x) or 1 (y).
    Vector2 NormalizedPosition() const;
    void SetNormalizedPosition(Vector2 position);
    bool IsDragging() const { return dragging; }

    void OnBeginDrag(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnEndDrag(const PointerEvent& e) override;
    void OnScroll(const PointerEvent& e, float steps) override;

    static void Describe(Fields<ScrollView>& f);

private:
    RectTransform* Viewport() const;
    /// Moves the content by `delta` canvas units on the enabled axes, then clamps it.
    void MoveBy(Vector2 delta);

    bool dragging = false;
};

}  // namespace arena
