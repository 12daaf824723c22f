/*
 * Supplies the steps that concrete layout groups build their Arrange from; the base Arrange places
 * nothing. A group collects its children, measures them, optionally resizes its own rectangle and
 * then writes each child's anchors, size and position. Fitting comes before placing, because
 * placement depends on the final size of the parent.
 */
#include "engine/ui/layout_group.h"

#include "engine/scene/ref_fields.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/rect_transform.h"

namespace arena {

void UiPadding::Describe(Fields<UiPadding>& f) {
    f("left", &UiPadding::left);
    f("right", &UiPadding::right);
    f("top", &UiPadding::top);
    f("bottom", &UiPadding::bottom);
}

ARENA_REGISTER(UiPadding)

void LayoutGroup::Describe(Fields<LayoutGroup>& f) {
    f("padding", &LayoutGroup::padding);
    f("childAlignment", &LayoutGroup::childAlignment);
    f("fitWidthToChildren", &LayoutGroup::fitWidthToChildren);
    f("fitHeightToChildren", &LayoutGroup::fitHeightToChildren);
}

ARENA_REGISTER(LayoutGroup)

void LayoutElement::Describe(Fields<LayoutElement>& f) {
    f("preferredWidth", &LayoutElement::preferredWidth);
    f("preferredHeight", &LayoutElement::preferredHeight);
    f("ignoreLayout", &LayoutElement::ignoreLayout);
}

ARENA_REGISTER(LayoutElement)

void LayoutGroup::Arrange(RectTransform&) {}

void LayoutGroup::MarkLayoutDirty() {
    // Does nothing on an object without a RectTransform.
    if (auto* rect = GetComponent<RectTransform>()) rect->MarkLayoutDirty();
}

void LayoutGroup::OnEnable() {
    Canvas::MarkStructureChanged();
}

void LayoutGroup::OnDisable() {
    Canvas::MarkStructureChanged();
}

std::vector<RectTransform*> LayoutGroup::LaidOutChildren(const RectTransform& parent) {
    std::vector<RectTransform*> out;
    std::vector<RectTransform*> all;
    // The cached child list is used only while its scan matches the current structure version;
    // otherwise the transform's direct children are walked.
    if (parent.scannedStructure == Canvas::StructureVersion()) {
        for (const auto& r : parent.childRects)
            if (RectTransform* rect = r.Get()) all.push_back(rect);
    } else {
        for (Transform* t : parent.GetTransform().Children())
            if (auto* rect = t->Object().GetComponent<RectTransform>()) all.push_back(rect);
    }
    for (RectTransform* rect : all) {
        SceneObject& o = rect->Object();
        if (!o.ActiveSelf()) continue;
        // A disabled LayoutElement does not exclude its child.
        if (auto* e = o.GetComponent<LayoutElement>(); e && e->Enabled() && e->ignoreLayout) continue;
        out.push_back(rect);
    }
    return out;
}

Vector2 LayoutGroup::PreferredSize(const RectTransform& child, Vector2 parentSize) {
    // Starting value for axes without a preference. Each axis takes the first enabled source, in
    // component order, that states zero or more: a LayoutElement of 80 by -1 followed by a source
    // of 60 by 20 gives 80 by 20.
    Vector2 size = child.ComputeRectInParent(parentSize).Size();
    bool haveW = false, haveH = false;
    for (const auto& c : child.Object().Components()) {
        auto* source = dynamic_cast<const PreferredSizeSource*>(c.get());
        if (!source || !c->Enabled()) continue;
        if (!haveW && source->PreferredWidth() >= 0) {
            size.x = source->PreferredWidth();
            haveW = true;
        }
        if (!haveH && source->PreferredHeight() >= 0) {
            size.y = source->PreferredHeight();
            haveH = true;
        }
    }
    return size;
}

void LayoutGroup::Place(RectTransform& child, const Rect& rect) {
    // With both anchors at the parent's bottom-left corner, sizeDelta is the whole size and
    // anchoredPosition is where the pivot lies. A 100 by 40 rectangle at (10, 20) with a centred
    // pivot gets position (60, 40).
    child.anchorMin = child.anchorMax = Vector2::Zero();
    child.sizeDelta = rect.Size();
    child.anchoredPosition = rect.Min() + Vector2{rect.width * child.pivot.x, rect.height * child.pivot.y};
}

void LayoutGroup::FitOwnSize(RectTransform& parent, Vector2 size) const {
    if (!fitWidthToChildren && !fitHeightToChildren) return;
    const Vector2 current = parent.rectInParent.Size();
    Vector2 delta = parent.sizeDelta;
    // Adds the difference instead of storing the size, since with stretched anchors sizeDelta is
    // not the size: a width of 200 with delta -20 that must become 260 gets delta 40.
    if (fitWidthToChildren) delta.x += size.x - current.x;
    if (fitHeightToChildren) delta.y += size.y - current.y;
    parent.sizeDelta = delta;
    RectTransform* grand = parent.ParentRect();
    // Recomputed at once so that the caller reads the new size when it goes on to place children.
    parent.rectInParent = parent.ComputeRectInParent(grand ? grand->rectInParent.Size() : Vector2::Zero());
}

Vector2 LayoutGroup::AlignmentFactor() const {
    const int a = static_cast<int>(childAlignment);
    // Relies on the enum's order, three columns per row from the top: MiddleRight is 5, so column
    // 2 and row 1 give (1, 0.5).
    const int column = a % 3, row = a / 3;
    return {column * 0.5f, 1 - row * 0.5f};
}

}  // namespace arena
