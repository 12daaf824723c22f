#pragma once
// UICircle: a disc or ring inscribed in the element's rectangle, in the graphic's colour, hit only
// inside the circle; the touch controls' sticks and buttons are drawn with it.

#include <cstdint>

#include "engine/ui/graphic.h"

namespace arena {

class UICircle : public Graphic {
    ARENA_OBJECT(UICircle, Graphic)
public:
    float thickness = 0;    ///< ring width, canvas units; 0 fills the disc
    int32_t segments = 48;  ///< straight pieces of the outline, 8 or more

    bool HitTest(Vector2 screenPoint) const override;

    static void Describe(Fields<UICircle>& f);

protected:
    void OnPopulateMesh(UiMesh& mesh) override;
};

}  // namespace arena
