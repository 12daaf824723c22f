#pragma once
// UICharacterPreview: gives a camera a render texture of its own and shows it on a raw image, so
// the menu's 3D preview of the character sits in the screen's layout like any picture.

#include <cstdint>
#include <memory>

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class Camera;
class RawImage;
class RenderTexture;

class UICharacterPreview : public SceneComponent {
    ARENA_OBJECT(UICharacterPreview, SceneComponent)
public:
    Ref<Camera> previewCamera;  ///< renders the preview stage
    Ref<RawImage> image;        ///< shows what it rendered
    int32_t width = 512;        ///< pixels, 16-4096
    int32_t height = 640;       ///< pixels, 16-4096

    const std::shared_ptr<RenderTexture>& Target() const { return target; }

    static void Describe(Fields<UICharacterPreview>& f);

protected:
    void OnCreate() override;

private:
    std::shared_ptr<RenderTexture> target;
};

}  // namespace arena
