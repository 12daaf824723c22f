/*
 * Setters skip an unchanged value and otherwise mark the vertices dirty; OnPopulateMesh then emits
 * one quad from the current rectangle, colour and UV rectangle.
 */
#include "engine/ui/raw_image.h"

#include "engine/ui/rect_transform.h"

namespace arena {

ARENA_REGISTER(RawImage)

void RawImage::SetTexture(std::shared_ptr<Texture> t) {
    // Compares pointers, so new pixels in the same texture object mark nothing.
    if (t == texture) return;
    texture = std::move(t);
    SetVerticesDirty();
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
    if (RectTransform* rect = Rect()) mesh.AddQuad(rect->LocalRect(), GetColor(), uvRect);
}

}  // namespace arena
