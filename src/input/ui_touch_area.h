#pragma once
// UITouchArea: where a touch control takes fingers, drawn as nothing. A see-through graphic would
// cost a phone's fill rate over a good part of the screen every frame for no pixel; this one has
// no mesh and is hit over its rectangle, or only inside the circle inscribed in it when `round`.

#include "engine/ui/graphic.h"

namespace arena {

class UITouchArea : public Graphic {
    ARENA_OBJECT(UITouchArea, Graphic)
public:
    bool round = false;  ///< hit only inside the inscribed circle

    bool HitTest(Vector2 screenPoint) const override;

    static void Describe(Fields<UITouchArea>& f);

protected:
    void OnPopulateMesh(UiMesh&) override {}
};

}  // namespace arena
