/*
 * On creation, makes one render texture and shares it between the camera that draws into it and
 * the raw image that displays it.
 */
#include "src/menu/ui_character_preview.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/scene/ref_fields.h"
#include "engine/ui/raw_image.h"

namespace arena {

void UICharacterPreview::Describe(Fields<UICharacterPreview>& f) {
    f("previewCamera", &UICharacterPreview::previewCamera);
    f("image", &UICharacterPreview::image);
    f("width", &UICharacterPreview::width);
    f("height", &UICharacterPreview::height);
}

ARENA_REGISTER(UICharacterPreview)

void UICharacterPreview::OnCreate() {
    // Only the texture's size is clamped: a width of 0 gives 16 pixels while the field keeps 0.
    target = std::make_shared<RenderTexture>(std::clamp(width, 16, 4096), std::clamp(height, 16, 4096), 24);
    if (Camera* camera = previewCamera.Get()) camera->SetTargetTexture(target);
    if (RawImage* raw = image.Get()) raw->SetTexture(target);
}

}  // namespace arena
