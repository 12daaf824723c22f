#pragma once
// LayoutGroup: places the active children of its object (the canvas layout pass calls Arrange
// before it lays out the children). Children it places get their anchors and pivot-relative
// position set by the group; what they had is overwritten. Changing a field of a group marks
// nothing by itself: call MarkLayoutDirty afterwards.

#include <vector>

#include "engine/base/rect.h"
#include "engine/scene/scene_component.h"

namespace arena {

class RectTransform;

/// Space kept free inside a group's rectangle, canvas units.
struct UiPadding {
    ARENA_RECORD(UiPadding, void)
public:
    float left = 0, right = 0, top = 0, bottom = 0;
    static void Describe(Fields<UiPadding>& f);
};

/// Where children sit when they do not fill the group.
enum class ChildAlignment {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8
};

class LayoutGroup : public SceneComponent {
    ARENA_OBJECT(LayoutGroup, SceneComponent)
public:
    UiPadding padding;
    ChildAlignment childAlignment = ChildAlignment::UpperLeft;
    /// Resize the group's own rectangle to what its children need (a scroll view's content).
    bool fitWidthToChildren = false;
    bool fitHeightToChildren = false;

    /// Places the children of `parent` (the RectTransform of this object).
    virtual void Arrange(RectTransform& parent);
    void MarkLayoutDirty();

    static void Describe(Fields<LayoutGroup>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;

    /// The children the group places: active, with a RectTransform, not ignoring layout.
    static std::vector<RectTransform*> LaidOutChildren(const RectTransform& parent);
    /// The child's preferred size; where it states none, the size its own settings give it in
    /// a parent of `parentSize`.
    static Vector2 PreferredSize(const RectTransform& child, Vector2 parentSize);
    /// Puts the child at `rect` (in the parent's rectangle, origin bottom-left).
    static void Place(RectTransform& child, const Rect& rect);
    /// Resizes the group's own rectangle to `size` where the fit flags ask for it.
    void FitOwnSize(RectTransform& parent, Vector2 size) const;
    /// 0, 0.5 or 1: where along x (left to right) and y (bottom to top) the alignment puts things.
    Vector2 AlignmentFactor() const;
};

}  // namespace arena
