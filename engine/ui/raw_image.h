#pragma once
// RawImage: a texture drawn over the rectangle as it is (a render target's picture, a minimap,
// an icon). The texture is shared with whoever made it; an authored path names a file instead.

#include <memory>

#include "engine/base/rect.h"
#include "engine/reflect/data_asset.h"
#include "engine/ui/graphic.h"

namespace arena {

class Texture;  // engine/render

class RawImage : public Graphic {
    ARENA_OBJECT(RawImage, Graphic)
public:
    const std::shared_ptr<Texture>& GetTexture() const { return texture; }
    void SetTexture(std::shared_ptr<Texture> t);
    /// A texture file under assets, used while no texture object is set.
    const AssetPath& TexturePath() const { return texturePath; }
    void SetTexturePath(AssetPath path);
    /// The part of the texture shown, in texture coordinates.
    const arena::Rect& UvRect() const { return uvRect; }
    void SetUvRect(const arena::Rect& r);

    static void Describe(Fields<RawImage>& f) {
        f("texture", &RawImage::texturePath);
        f("uvRect", &RawImage::uvRect);
    }

protected:
    void OnPopulateMesh(UiMesh& mesh) override;

private:
    std::shared_ptr<Texture> texture;
    AssetPath texturePath;
    arena::Rect uvRect{0, 0, 1, 1};
};

}  // namespace arena
