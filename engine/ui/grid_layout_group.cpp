/*
 * Works out the column and row counts and the block they fill, lets the parent fit itself to that
 * block, then places one rectangle per child. The y axis grows upwards, so rows step down from the
 * top edge.
 */
#include "engine/ui/grid_layout_group.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/ref_fields.h"
#include "engine/ui/rect_transform.h"

namespace arena {

void GridLayoutGroup::Describe(Fields<GridLayoutGroup>& f) {
    f("cellSize", &GridLayoutGroup::cellSize);
    f("spacing", &GridLayoutGroup::spacing);
    f("constraint", &GridLayoutGroup::constraint);
    f("constraintCount", &GridLayoutGroup::constraintCount);
}

ARENA_REGISTER(GridLayoutGroup)

void GridLayoutGroup::Arrange(RectTransform& parent) {
    const std::vector<RectTransform*> children = LaidOutChildren(parent);
    const int n = static_cast<int>(children.size());
    const Vector2 pads{padding.left + padding.right, padding.top + padding.bottom};
    Vector2 parentSize = parent.RectInParent().Size();
    const int count = std::max(1, constraintCount);
    int columns = 1;
    switch (constraint) {
        case Constraint::Flexible: {
            const float inner = parentSize.x - pads.x;
            const float step = cellSize.x + spacing.x;
            // The last column needs no gap after it, hence the one spacing added: width 320, cells
            // of 100 and spacing 10 give 330 / 110 = 3 columns. The small term keeps rounding from
            // turning an exact fit into one column fewer.
            columns = step > 0 ? static_cast<int>(std::floor((inner + spacing.x) / step + 1e-4f)) : 1;
            break;
        }
        case Constraint::FixedColumnCount:
            columns = count;
            break;
        case Constraint::FixedRowCount:
            // Rounded up: 7 children in 3 rows need 3 columns.
            columns = (n + count - 1) / count;
            break;
    }
    columns = std::max(1, columns);
    // A grid without children still measures one cell.
    const int usedColumns = std::min(columns, std::max(1, n));
    const int rows = std::max(1, (n + columns - 1) / columns);
    const Vector2 block{usedColumns * cellSize.x + (usedColumns - 1) * spacing.x,
                        rows * cellSize.y + (rows - 1) * spacing.y};
    FitOwnSize(parent, block + pads);
    // Read again, since FitOwnSize may have changed it.
    parentSize = parent.RectInParent().Size();

    const Vector2 align = AlignmentFactor();
    const Vector2 inner = parentSize - pads;
    const float left = padding.left + (inner.x - block.x) * align.x;
    // An align.y of 1 leaves the spare height below the block, 0 leaves it above.
    const float top = parentSize.y - padding.top - (inner.y - block.y) * (1 - align.y);
    for (int i = 0; i < n; ++i) {
        const int column = i % columns, row = i / columns;
        Place(*children[static_cast<size_t>(i)],
              Rect(left + column * (cellSize.x + spacing.x),
                   top - row * (cellSize.y + spacing.y) - cellSize.y, cellSize.x, cellSize.y));
    }
}

}  // namespace arena
