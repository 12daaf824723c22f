#pragma once
// UIMinimapArrow: an arrowhead pointing up its rectangle, turned by its object's rotation about
// the screen axis (the UI layout ignores rotation, so the graphic turns its own mesh). The
// minimap's player marker uses it to show where the player faces.

#include "engine/ui/graphic.h"

namespace arena {

class UIMinimapArrow : public Graphic {
    ARENA_OBJECT(UIMinimapArrow, Graphic)
public:
    /// Degrees counter-clockwise the mesh was last built at.
    float BuiltAngle() const { return builtAngle; }

protected:
    void OnPopulateMesh(UiMesh& mesh) override;
    /// After the frame's steps, so a rotation set in OnFrame shows in the same frame.
    void OnLateFrame() override;

private:
    float CurrentAngle() const;
    float builtAngle = 0;
};

}  // namespace arena
