/*
 * Draws one tinted quad whose texture comes from an object or a path. Setters that change a value
 * mark the vertices dirty; setting an equal value costs no rebuild.
 */
#include "engine/ui/raw_image.h"

#include "engine/scene/ref_fields.h"
#include "engine/ui/rect_transform.h"

namespace arena {

void RawImage::Describe(Fields<RawImage>& f) {
    // The authored key "texture" holds the path; a texture object set at run time is not among
    // these fields.
    f("texture", &RawImage::texturePath);
    f("uvRect", &RawImage::uvRect);
}

ARENA_REGISTER(RawImage)

void RawImage::SetTexture(std::shared_ptr<const Texture> t) {
    if (t == texture) return;
    texture = std::move(t);
    SetVerticesDirty();
}

void RawImage::SetTexture(const std::shared_ptr<RenderTexture>& target) {
    // Shares ownership of the target while pointing at its colour buffer.
    if (target == nullptr) return SetTexture(std::shared_ptr<const Texture>());
    SetTexture(std::shared_ptr<const Texture>(target, &target->ColorBuffer()));
}

void RawImage::SetTexturePath(AssetPath path) {
    if (path == texturePath) return;
    texturePath = std::move(path);
    SetVerticesDirty();
}

void RawImage::SetUvRect(const arena::Rect& r) {
    if (r == uvRect) return;
    uvRect = r;
    SetVerticesDirty();
}

void RawImage::OnPopulateMesh(UiMesh& mesh) {
    // Without a RectTransform the mesh stays empty.
    if (RectTransform* rect = Rect()) mesh.AddQuad(rect->LocalRect(), GetColor(), uvRect);
}

}  // namespace arena
