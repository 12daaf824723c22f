#pragma once
// BRMiniMapCamera: the camera above a battle-royale map that takes the minimap's picture. When it
// is created it renders into a 512 x 512 target; once it has rendered (the end of its first
// frame) the picture is copied out and the camera is switched off, so the map is drawn exactly
// once per scene load. Characters and pickups that move later are not in it. The minimap projects
// every marker through this camera, so picture and markers always agree.
//
// Without a renderer (servers, headless clients, tests) the picture stays blank at its size.

#include <memory>

#include "engine/render/render_texture.h"
#include "engine/render/texture.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "engine/scene/timed_routine.h"

namespace arena {

class Camera;

class BRMiniMapCamera : public SceneComponent {
    ARENA_OBJECT(BRMiniMapCamera, SceneComponent)
public:
    static constexpr int kTextureSize = 512;  ///< pixels, each side

    /// The last one created; null when none lives.
    static BRMiniMapCamera* Singleton();

    /// The camera on the same object, looked up on first use; null when there is none.
    Camera* TempCamera();
    /// The captured map picture; null until the capture.
    const std::shared_ptr<const Texture>& MapTexture() const { return mapTexture; }

    /// A new texture of `target`'s size holding what was last rendered into it.
    static std::shared_ptr<Texture> RenderTextureToTexture2D(const RenderTexture& target);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    TimedRoutine CaptureMap();

    Ref<Camera> tempCamera;
    std::shared_ptr<RenderTexture> target;
    std::shared_ptr<const Texture> mapTexture;
};

}  // namespace arena
