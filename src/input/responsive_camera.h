#pragma once
// ResponsiveCamera: keeps a camera's picture at a fixed aspect whatever the screen's shape, by
// narrowing its viewport to a centred rectangle with bars left and right (a wider screen) or top
// and bottom (a taller one). It runs after every per-frame update, so a resize in any frame's
// update is answered in the same frame.

#include "engine/render/camera.h"
#include "engine/scene/scene_component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_ref.h"

namespace arena {

class ResponsiveCamera : public SceneComponent {
    ARENA_OBJECT(ResponsiveCamera, SceneComponent)
public:
    float targetWidth = 16;  ///< the aspect to keep, width : height; both must be positive
    float targetHeight = 9;

    static void Describe(Fields<ResponsiveCamera>& f);

    /// The camera on this object, looked up once (again when the cached one is gone); null when
    /// there is none.
    Camera* TempCamera();

    /// The viewport that keeps the target aspect on a screen of this aspect (width / height).
    static Rect ViewportFor(float screenAspect, float targetAspect);

protected:
    void OnLateFrame() override;

private:
    Ref<Camera> tempCamera;
    bool warnedBadTarget = false;
};

}  // namespace arena
