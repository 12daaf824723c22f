#pragma once
// Horizontal and vertical layout groups: children in a row (left to right) or a column (top to
// bottom), with spacing between them. A controlled axis sets the children's size (their
// preferred size); force-expand shares the free space out: controlled children grow into it,
// others keep their size and are spread over equal slots.

#include "engine/ui/layout_group.h"

namespace arena {

class LinearLayoutGroup : public LayoutGroup {
    ARENA_OBJECT(LinearLayoutGroup, LayoutGroup)
public:
    float spacing = 0;  ///< canvas units between neighbours
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;

    void Arrange(RectTransform& parent) override;

    static void Describe(Fields<LinearLayoutGroup>& f);

protected:
    virtual bool IsVertical() const = 0;
};

class HorizontalLayoutGroup : public LinearLayoutGroup {
    ARENA_OBJECT(HorizontalLayoutGroup, LinearLayoutGroup)
protected:
    bool IsVertical() const override { return false; }
};

class VerticalLayoutGroup : public LinearLayoutGroup {
    ARENA_OBJECT(VerticalLayoutGroup, LinearLayoutGroup)
protected:
    bool IsVertical() const override { return true; }
};

}  // namespace arena
