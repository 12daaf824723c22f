#pragma once
// UICircle: a disc, a ring or a part of one, drawn over its rectangle around the pivot. The
// minimap's zone markers use it. The radius is the rectangle's width from the pivot (half the
// width with the pivot in the middle); the height plays no part. Drawing starts at the left-most
// point and runs through the bottom, `FillAmount` of the way round.
//
// It is a RawImage so the renderer draws it with its texture; without one it is a plain colour.

#include "engine/ui/raw_image.h"

namespace arena {

class UICircle : public RawImage {
    ARENA_OBJECT(UICircle, RawImage)
public:
    bool fill = true;    ///< true a pie (triangles to the centre), false a ring
    int thickness = 5;   ///< ring width, canvas units
    int segments = 360;  ///< segments of the full circle, > 0

    /// The share of the full circle drawn, 0-1; authored (0 draws nothing).
    float FillAmount() const { return fillAmount; }
    void SetFillAmount(float amount);

    /// Segments the mesh is built of for the current settings.
    int SegmentCount() const;

    static void Describe(Fields<UICircle>& f);

protected:
    void OnPopulateMesh(UiMesh& mesh) override;

private:
    float fillAmount = 0;
};

}  // namespace arena
