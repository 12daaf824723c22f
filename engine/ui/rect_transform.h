#pragma once
// RectTransform: the rectangle of a UI element, laid out in its parent's rectangle.
//
// Anchors (0-1 of the parent's size) give the part of the parent the element follows; the size
// is that part's size plus `sizeDelta`; the pivot (0-1 of the element's own size) is the point
// placed at the anchors' reference point plus `anchoredPosition`. Units are canvas units (screen
// pixels divided by the canvas's scale factor), y up. Rotation and scale of the object's
// Transform play no part in UI layout.
//
// Computed rectangles are refreshed lazily: setters mark the canvas dirty and the next read
// lays out the whole canvas once.

#include <cstdint>
#include <vector>

#include "engine/base/rect.h"
#include "engine/base/vector.h"
#include "engine/scene/scene_component.h"

namespace arena {

class Canvas;
class Graphic;
class LayoutGroup;

class RectTransform : public SceneComponent {
    ARENA_OBJECT(RectTransform, SceneComponent)
public:
    Vector2 AnchorMin() const { return anchorMin; }
    Vector2 AnchorMax() const { return anchorMax; }
    Vector2 Pivot() const { return pivot; }
    Vector2 SizeDelta() const { return sizeDelta; }
    Vector2 AnchoredPosition() const { return anchoredPosition; }
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);
    void SetPivot(Vector2 v);
    void SetSizeDelta(Vector2 v);
    void SetAnchoredPosition(Vector2 v);

    /// The rectangle relative to the element's own pivot (canvas units).
    Rect LocalRect() const;
    /// The rectangle in the parent's rectangle, origin the parent's bottom-left corner.
    Rect RectInParent() const;
    /// The rectangle in screen pixels, origin bottom-left.
    Rect ScreenRect() const;
    /// ScreenRect as of the last layout, without laying out first: for the event system and the
    /// renderer right after Canvas::DrawList().
    Rect ScreenRectAsLaidOut() const;
    /// The size of the rectangle (canvas units).
    Vector2 Size() const { return LocalRect().Size(); }
    /// Changes sizeDelta so that the rectangle gets this size with the current anchors.
    void SetSize(Vector2 size);
    /// The pivot's position relative to the parent's pivot (canvas units).
    Vector2 LocalPosition() const;
    /// Moves the element so that its pivot lands at `position` relative to the parent's pivot.
    void SetLocalPosition(Vector2 position);

    /// The RectTransform of the parent object, or null.
    RectTransform* ParentRect() const;
    /// The outermost enabled canvas above (or on) this object, or null.
    Canvas* RootCanvas() const;
    /// Asks for a new layout of this element's canvas (done lazily, on the next read).
    void MarkLayoutDirty();
    /// Moves the element under another parent (null: a root) and marks both canvases. Moving UI
    /// objects with Transform::SetParent alone is noticed only at the next marked layout.
    void SetParent(RectTransform* parent);

    /// Computes the rectangle within a parent rectangle of `parentSize` (no layout group).
    Rect ComputeRectInParent(Vector2 parentSize) const;

    static void Describe(Fields<RectTransform>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Canvas;
    friend class LayoutGroup;
    void EnsureLayout() const;

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100, 100};
    Vector2 anchoredPosition;

    // Written by the canvas layout pass.
    Rect rectInParent;      ///< canvas units
    Vector2 canvasOrigin;   ///< the parent rectangle's bottom-left corner, canvas units
    float screenScale = 1;  ///< screen pixels per canvas unit

    // What the layout pass needs of this object, scanned again after a change of UI structure
    // (weak handles: a child destroyed while inactive changes nothing that is seen).
    void Rescan(uint64_t structure);
    uint64_t scannedStructure = 0;
    int scannedChildCount = 0;
    std::vector<Ref<Graphic>> ownGraphics;
    Ref<LayoutGroup> ownGroup;
    std::vector<Ref<RectTransform>> childRects;
    mutable Ref<Canvas> rootCanvas;       ///< RootCanvas() as of ...
    mutable uint64_t rootCanvasVersion = 0;  ///< ... this structure version
};

}  // namespace arena
