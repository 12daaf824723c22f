#pragma once
// GridLayoutGroup: children in cells of one size, filled row by row from the top left. The
// number of columns follows the width, or is fixed, or follows a fixed number of rows.

#include "engine/ui/layout_group.h"

namespace arena {

class GridLayoutGroup : public LayoutGroup {
    ARENA_OBJECT(GridLayoutGroup, LayoutGroup)
public:
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Vector2 cellSize{100, 100};  ///< canvas units
    Vector2 spacing;             ///< canvas units between cells
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;  ///< columns or rows for the fixed constraints, >= 1

    void Arrange(RectTransform& parent) override;

    static void Describe(Fields<GridLayoutGroup>& f);
};

}  // namespace arena
