/*
 * Turns anchors, pivot, size delta and anchored position into rectangles in the parent, around the
 * pivot and on the screen. Setters store their input and mark the root canvas; reads go through
 * EnsureLayout, which runs the canvas's layout or, without a canvas, computes the chain of parent
 * rectangles. ScreenRectAsLaidOut skips that step and uses what the last layout left. The root
 * canvas is cached per structure version, so a change of hierarchy has to be announced with
 * Canvas::MarkStructureChanged.
 */
#include "engine/ui/rect_transform.h"

#include "engine/scene/ref_fields.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"

namespace arena {

void RectTransform::Describe(Fields<RectTransform>& f) {
    f("anchorMin", &RectTransform::anchorMin);
    f("anchorMax", &RectTransform::anchorMax);
    f("pivot", &RectTransform::pivot);
    f("sizeDelta", &RectTransform::sizeDelta);
    f("anchoredPosition", &RectTransform::anchoredPosition);
}

ARENA_REGISTER(RectTransform)

void RectTransform::SetAnchorMin(Vector2 v) {
    anchorMin = v;
    MarkLayoutDirty();
}

void RectTransform::SetAnchorMax(Vector2 v) {
    anchorMax = v;
    MarkLayoutDirty();
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    anchorMin = min;
    anchorMax = max;
    MarkLayoutDirty();
}

void RectTransform::SetPivot(Vector2 v) {
    pivot = v;
    MarkLayoutDirty();
}

void RectTransform::SetSizeDelta(Vector2 v) {
    sizeDelta = v;
    MarkLayoutDirty();
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    anchoredPosition = v;
    MarkLayoutDirty();
}

// On one axis, with a parent of 200, anchors 0.25 and 0.75, pivot 0.5, sizeDelta 20 and
// anchoredPosition 10: the anchors lie at 50 and 150, the size is 100 + 20 = 120, the pivot lands
// at 50 + 50 + 10 = 110, and the rectangle runs from 50 to 170.
Rect RectTransform::ComputeRectInParent(Vector2 parentSize) const {
    const Vector2 aMin{anchorMin.x * parentSize.x, anchorMin.y * parentSize.y};
    const Vector2 aMax{anchorMax.x * parentSize.x, anchorMax.y * parentSize.y};
    const Vector2 span = aMax - aMin;
    const Vector2 size = span + sizeDelta;
    const Vector2 pivotAt = aMin + Vector2{span.x * pivot.x, span.y * pivot.y} + anchoredPosition;
    return Rect(pivotAt - Vector2{size.x * pivot.x, size.y * pivot.y}, size);
}

void RectTransform::EnsureLayout() const {
    if (Canvas* canvas = RootCanvas()) {
        canvas->UpdateLayout();
        return;
    }
    // Outside any canvas: lay out along the parents, at one pixel per unit.
    auto* self = const_cast<RectTransform*>(this);
    Vector2 parentSize;
    self->canvasOrigin = Vector2::Zero();
    if (RectTransform* parent = ParentRect()) {
        parent->EnsureLayout();
        parentSize = parent->rectInParent.Size();
        // Needs the parent's fields fresh, hence the recursion first. Corners add up along the
        // chain, so canvasOrigin is measured from the topmost rectangle's origin.
        self->canvasOrigin = parent->canvasOrigin + parent->rectInParent.Min();
    }
    self->rectInParent = ComputeRectInParent(parentSize);
    self->screenScale = 1;
}

Rect RectTransform::LocalRect() const {
    EnsureLayout();
    const Vector2 size = rectInParent.Size();
    return Rect(Vector2{-size.x * pivot.x, -size.y * pivot.y}, size);
}

Rect RectTransform::RectInParent() const {
    EnsureLayout();
    return rectInParent;
}

Rect RectTransform::ScreenRect() const {
    EnsureLayout();
    return ScreenRectAsLaidOut();
}

Rect RectTransform::ScreenRectAsLaidOut() const {
    // Both terms are canvas units, so they are added before scaling to pixels.
    const Vector2 min = (canvasOrigin + rectInParent.Min()) * screenScale;
    return Rect(min, rectInParent.Size() * screenScale);
}

void RectTransform::Rescan(uint64_t structure) {
    scannedStructure = structure;
    ownGraphics.clear();
    ownGroup.Reset();
    childRects.clear();
    for (const auto& c : Object().Components()) {
        if (auto* g = dynamic_cast<Graphic*>(c.get())) ownGraphics.emplace_back(g);
        // The first layout group among the components wins; later ones are ignored.
        if (auto* group = dynamic_cast<LayoutGroup*>(c.get()); group && !ownGroup.Get())
            ownGroup.Reset(group);
    }
    for (Transform* child : GetTransform().Children())
        if (auto* rect = child->Object().GetComponent<RectTransform>()) childRects.emplace_back(rect);
    // Counts children without a RectTransform too, so it can exceed childRects.size().
    scannedChildCount = GetTransform().ChildCount();
}

void RectTransform::SetParent(RectTransform* parent) {
    // Marked twice on purpose: this call reaches the canvas being left, the last one the canvas
    // joined. The structure change in between makes RootCanvas search again instead of returning
    // its cached answer.
    MarkLayoutDirty();
    GetTransform().SetParent(parent ? &parent->GetTransform() : nullptr, false);
    Canvas::MarkStructureChanged();
    MarkLayoutDirty();
}

void RectTransform::SetSize(Vector2 size) {
    const Vector2 current = Size();
    // Size is the anchor span plus sizeDelta, so adding the difference works for stretched anchors
    // too: span 300 with sizeDelta -20 is 280, and asking for 200 gives sizeDelta -100.
    SetSizeDelta(sizeDelta + (size - current));
}

Vector2 RectTransform::LocalPosition() const {
    const Rect r = RectInParent();
    Vector2 pivotAt = r.Min() + Vector2{r.width * pivot.x, r.height * pivot.y};
    if (RectTransform* parent = ParentRect()) {
        const Vector2 ps = parent->RectInParent().Size();
        pivotAt -= Vector2{ps.x * parent->pivot.x, ps.y * parent->pivot.y};
    }
    return pivotAt;
}

void RectTransform::SetLocalPosition(Vector2 position) {
    // The pivot moves one to one with anchoredPosition, so the missing distance is simply added.
    SetAnchoredPosition(anchoredPosition + (position - LocalPosition()));
}

RectTransform* RectTransform::ParentRect() const {
    Transform* parent = GetTransform().Parent();
    return parent ? parent->Object().GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::RootCanvas() const {
    // Every move of a bar or a marker asks this; the answer holds until the structure changes.
    if (rootCanvasVersion == Canvas::StructureVersion()) return rootCanvas.Get();
    Canvas* found = nullptr;
    for (const Transform* t = &GetTransform(); t; t = t->Parent()) {
        Canvas* c = t->Object().GetComponent<Canvas>();
        // Overwritten on the way up, so the outermost enabled canvas wins. The check comes before
        // the break below, so a canvas on an object without a RectTransform still counts.
        if (c && c->Enabled()) found = c;
        if (!t->Object().GetComponent<RectTransform>()) break;
    }
    rootCanvas = found ? Ref<Canvas>(found) : Ref<Canvas>();
    rootCanvasVersion = Canvas::StructureVersion();
    return found;
}

void RectTransform::MarkLayoutDirty() {
    // Without a canvas there is nothing to mark: EnsureLayout then computes afresh on each read.
    if (Canvas* canvas = RootCanvas()) canvas->MarkDirty();
}

void RectTransform::OnEnable() {
    Canvas::MarkStructureChanged();
}

void RectTransform::OnDisable() {
    Canvas::MarkStructureChanged();
}

}  // namespace arena
