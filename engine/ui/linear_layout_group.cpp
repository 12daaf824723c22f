/*
 * Lays out rows and columns with one algorithm, written in terms of a main axis along the line and
 * a cross axis. Arrange first measures the children, then fits the group to them, and finally
 * shares out the space left in the resulting size and places each child.
 */
#include "engine/ui/linear_layout_group.h"

#include <algorithm>

#include "engine/scene/ref_fields.h"
#include "engine/ui/rect_transform.h"

namespace arena {

void LinearLayoutGroup::Describe(Fields<LinearLayoutGroup>& f) {
    f("spacing", &LinearLayoutGroup::spacing);
    f("childControlWidth", &LinearLayoutGroup::childControlWidth);
    f("childControlHeight", &LinearLayoutGroup::childControlHeight);
    f("childForceExpandWidth", &LinearLayoutGroup::childForceExpandWidth);
    f("childForceExpandHeight", &LinearLayoutGroup::childForceExpandHeight);
}

ARENA_REGISTER(LinearLayoutGroup)
ARENA_REGISTER(HorizontalLayoutGroup)
ARENA_REGISTER(VerticalLayoutGroup)

namespace {
// Returns a reference, so callers can also write the chosen component.
float& Axis(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
}  // namespace

void LinearLayoutGroup::Arrange(RectTransform& parent) {
    const std::vector<RectTransform*> children = LaidOutChildren(parent);
    const bool vertical = IsVertical();
    const int main = vertical ? 1 : 0, cross = 1 - main;
    const bool controlMain = vertical ? childControlHeight : childControlWidth;
    const bool controlCross = vertical ? childControlWidth : childControlHeight;
    const bool expandMain = vertical ? childForceExpandHeight : childForceExpandWidth;
    const bool expandCross = vertical ? childForceExpandWidth : childForceExpandHeight;
    const Vector2 pads{padding.left + padding.right, padding.top + padding.bottom};

    Vector2 parentSize = parent.RectInParent().Size();
    std::vector<Vector2> sizes;
    float sumMain = 0, maxCross = 0;
    for (RectTransform* child : children) {
        // An axis the group does not control keeps the size from the child's own settings,
        // measured against the parent's size before fitting.
        Vector2 own = child->ComputeRectInParent(parentSize).Size();
        const Vector2 preferred = PreferredSize(*child, parentSize);
        Vector2 size{(main == 0 ? controlMain : controlCross) ? preferred.x : own.x,
                     (main == 1 ? controlMain : controlCross) ? preferred.y : own.y};
        sizes.push_back(size);
        sumMain += Axis(size, main);
        maxCross = std::max(maxCross, Axis(size, cross));
    }
    const size_t n = children.size();
    // The test also keeps the unsigned n - 1 from wrapping when there are no children.
    const float gaps = n > 1 ? spacing * static_cast<float>(n - 1) : 0;
    Vector2 needed;
    Axis(needed, main) = sumMain + gaps;
    Axis(needed, cross) = maxCross;
    // Runs even without children, so an empty fitted group shrinks to its padding. The size must
    // be read again afterwards.
    FitOwnSize(parent, needed + pads);
    parentSize = parent.RectInParent().Size();
    if (n == 0) return;

    const Vector2 inner = parentSize - pads;
    // Never negative: children that need more than the inner area keep their size and run past its
    // end.
    const float freeMain = std::max(0.0f, (vertical ? inner.y : inner.x) - sumMain - gaps);
    // With 300 inside, children of 100 and 60 and spacing 10, 130 is free and each share is 65.
    // The slots are 165 and 125, which with the gap fill the 300.
    const float share = expandMain ? freeMain / static_cast<float>(n) : 0;
    const Vector2 align = AlignmentFactor();
    // Main-axis placement runs left to right, or top to bottom; `along` is the distance from
    // that start edge of the inner area.
    const float alignMain = vertical ? 1 - align.y : align.x;
    // Expanded slots use up the free space and start at the edge; otherwise alignment decides how
    // much of it comes before the first child.
    float along = expandMain ? 0 : freeMain * alignMain;
    const float innerCross = vertical ? inner.x : inner.y;
    const float alignCross = vertical ? align.x : align.y;
    for (size_t i = 0; i < n; ++i) {
        Vector2 size = sizes[i];
        float slot = Axis(size, main) + share;
        if (controlMain) Axis(size, main) = slot;
        // Cross-axis expansion works only together with control of that axis.
        if (controlCross && expandCross) Axis(size, cross) = innerCross;
        // Zero for a controlled child, which fills its slot; others are aligned within theirs.
        const float inSlot = (slot - Axis(size, main)) * alignMain;
        const float crossAt = (innerCross - Axis(size, cross)) * alignCross;
        Rect r;
        r.width = size.x;
        r.height = size.y;
        if (vertical) {
            r.x = padding.left + crossAt;
            // Converts a distance from the top into a bottom-left origin: height 200, top padding
            // 10 and a first child 40 high give y 150.
            r.y = parentSize.y - padding.top - along - inSlot - size.y;
        } else {
            r.x = padding.left + along + inSlot;
            r.y = padding.bottom + crossAt;
        }
        Place(*children[i], r);
        along += slot + spacing;
    }
}

}  // namespace arena
