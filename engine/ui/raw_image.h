#pragma once
// RawImage: a texture drawn over the rectangle as it is (a render target's picture, a minimap,
// an icon). The texture is shared with whoever made it; an authored path names a file instead.

#include <memory>

#include "engine/base/rect.h"
#include "engine/reflect/data_asset.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"

namespace arena {

class RawImage : public Graphic {
    ARENA_OBJECT(RawImage, Graphic)
public:
    /// The texture shown; when none is set, the client loads TexturePath().
    const std::shared_ptr<const Texture>& GetTexture() const { return texture; }
    void SetTexture(std::shared_ptr<const Texture> t);
    /// Shows what a camera last rendered into `target` (a minimap); the image keeps it alive.
    void SetTexture(const std::shared_ptr<RenderTexture>& target);
    /// A texture file under assets, used while no texture object is set.
    const AssetPath& TexturePath() const { return texturePath; }
    void SetTexturePath(AssetPath path);
    /// The part of the texture shown, in texture coordinates.
    const arena::Rect& UvRect() const { return uvRect; }
    void SetUvRect(const arena::Rect& r);

    static void Describe(Fields<RawImage>& f);

protected:
    void OnPopulateMesh(UiMesh& mesh) override;

private:
    std::shared_ptr<const Texture> texture;
    AssetPath texturePath;
    arena::Rect uvRect{0, 0, 1, 1};
};

}  // namespace arena
