/*
 * Sets the camera's viewport every late frame from the screen's aspect and the authored target.
 * The rectangle is in fractions of the screen, and it is worked out afresh each time, so no
 * earlier size is remembered.
 */
#include "src/input/responsive_camera.h"

#include "engine/base/log.h"
#include "engine/render/screen.h"
#include "engine/scene/ref_fields.h"

namespace arena {

void ResponsiveCamera::Describe(Fields<ResponsiveCamera>& f) {
    f("targetWidth", &ResponsiveCamera::targetWidth)("targetHeight", &ResponsiveCamera::targetHeight);
}

ARENA_REGISTER(ResponsiveCamera)

Camera* ResponsiveCamera::TempCamera() {
    if (!tempCamera) tempCamera = Ref<Camera>(Object().GetComponent<Camera>());
    return tempCamera.Get();
}

Rect ResponsiveCamera::ViewportFor(float screenAspect, float targetAspect) {
    // Above 1 the screen is wider than the target. A 4:3 screen with a 16:9 target gives 0.75, so
    // the picture takes 0.75 of the height and starts at 0.125.
    const float scale = screenAspect / targetAspect;
    if (scale >= 1) return Rect{(1 - 1 / scale) / 2, 0, 1 / scale, 1};
    return Rect{0, (1 - scale) / 2, 1, scale};
}

void ResponsiveCamera::OnLateFrame() {
    Camera* camera = TempCamera();
    if (!camera) return;
    // Written as a negated test so that NaN is refused as well.
    if (!(targetWidth > 0 && targetHeight > 0)) {
        // An authored zero would divide by zero; the camera keeps its viewport instead.
        if (!warnedBadTarget)
            Log::Warning("[ResponsiveCamera] {}: targetWidth {} and targetHeight {} must be positive",
                         Object().Name(), targetWidth, targetHeight);
        warnedBadTarget = true;
        return;
    }
    camera->rect = ViewportFor(Screen::Aspect(), targetWidth / targetHeight);
}

}  // namespace arena
