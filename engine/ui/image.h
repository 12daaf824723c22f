#pragma once
// Image: a sprite (a texture file under assets) drawn over the rectangle, tinted by the colour.
// Filled images draw only a part, `fillAmount`, growing from `fillOrigin`: horizontally (origin
// 0 left, 1 right), vertically (0 bottom, 1 top) or radially around the centre (0 bottom, 1
// right, 2 top, 3 left; clockwise unless told otherwise). Hit-point bars and cooldowns use them.

#include "engine/reflect/data_asset.h"
#include "engine/ui/graphic.h"

namespace arena {

class Image : public Graphic {
    ARENA_OBJECT(Image, Graphic)
public:
    enum class Type { Simple = 0, Filled = 1 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };

    const AssetPath& Sprite() const { return sprite; }
    void SetSprite(AssetPath path);
    Type GetImageType() const { return type; }
    void SetImageType(Type t);
    FillMethod GetFillMethod() const { return fillMethod; }
    void SetFillMethod(FillMethod m);
    float FillAmount() const { return fillAmount; }
    /// Clamped to 0-1.
    void SetFillAmount(float amount);
    int FillOrigin() const { return fillOrigin; }
    void SetFillOrigin(int origin);
    bool FillClockwise() const { return fillClockwise; }
    void SetFillClockwise(bool v);

    static void Describe(Fields<Image>& f);

protected:
    void OnPopulateMesh(UiMesh& mesh) override;

private:
    void PopulateRadial(UiMesh& mesh, const arena::Rect& r, float amount) const;

    AssetPath sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;  ///< 0-1
    int fillOrigin = 0;
    bool fillClockwise = true;
};

}  // namespace arena
