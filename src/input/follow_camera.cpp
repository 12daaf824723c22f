/*
 * Places a camera on an orbit around a target and turns it towards the target. UpdateFollow runs
 * the steps in a fixed order: read the target, settle the zoom, compute the wanted position, move,
 * then turn. The rotation depends on the position just set, so the move must come first.
 */
#include "src/input/follow_camera.h"

#include <algorithm>

#include "engine/base/math_util.h"
#include "engine/base/time.h"
#include "engine/render/screen.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"

namespace arena {

ARENA_REGISTER(FollowCamera)

void FollowCamera::Describe(Fields<FollowCamera>& f) {
    f("targetCamera", &FollowCamera::targetCamera)("target", &FollowCamera::target)(
        "targetOffset", &FollowCamera::targetOffset);
    f("damping", &FollowCamera::damping)("dontSmoothFollow", &FollowCamera::dontSmoothFollow);
    f("lookAtDamping", &FollowCamera::lookAtDamping)("dontSmoothLookAt", &FollowCamera::dontSmoothLookAt);
    f("xRotation", &FollowCamera::xRotation)("yRotation", &FollowCamera::yRotation)(
        "useTargetYRotation", &FollowCamera::useTargetYRotation);
    f("zoomDistance", &FollowCamera::zoomDistance)("zoomByAspectRatio", &FollowCamera::zoomByAspectRatio);
    f("zoomByAspectRatioWidth", &FollowCamera::zoomByAspectRatioWidth)(
        "zoomByAspectRatioHeight", &FollowCamera::zoomByAspectRatioHeight)(
        "zoomByAspectRatioMin", &FollowCamera::zoomByAspectRatioMin);
}

Camera* FollowCamera::CacheCamera() {
    // The camera found is kept in targetCamera, so the lookup repeats only while that is empty.
    if (!targetCamera) targetCamera = Ref<Camera>(Object().GetComponent<Camera>());
    return targetCamera.Get();
}

void FollowCamera::OnFrame() {
    UpdateFollow(Time::DeltaTime());
}

void FollowCamera::UpdateFollow(float dt) {
    deltaTime = dt;
    const Transform* followed = target.Get();
    targetPosition = followed ? followed->Position() : Vector3{};
    targetYRotation = followed ? followed->EulerAngles().y : 0;

    // Overwrites zoomDistance every frame. For an authored 16:9 and a 4:3 window, scaleheight is
    // 0.75, the difference 0.25 and the distance 5. A window at least as wide as the authored
    // ratio gives 0 or less, so zoomByAspectRatioMin takes over. Both authored sizes must be set,
    // as they default to 0.
    if (zoomByAspectRatio) {
        targetaspect = zoomByAspectRatioWidth / zoomByAspectRatioHeight;
        windowaspect = static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height());
        scaleheight = windowaspect / targetaspect;
        diffScaleHeight = std::max(1 - scaleheight, zoomByAspectRatioMin);
        zoomDistance = diffScaleHeight * 20;
    }
    Camera* camera = CacheCamera();
    // Distance does not change the apparent size in an orthographic view, so the zoom goes into
    // the view size.
    if (camera && camera->orthographic) camera->orthographicSize = zoomDistance;

    wantedYRotation = useTargetYRotation ? targetYRotation : yRotation;
    currentRotation = Quaternion::Euler(xRotation, wantedYRotation, 0);
    const Vector3 lookAt = targetPosition + targetOffset;
    // Steps back from the look-at point against the orbit's forward direction, by zoomDistance.
    wantedPosition = lookAt - (currentRotation * Vector3::Forward()) * zoomDistance;

    Transform& self = CacheTransform();
    // The blend fraction is damping times the frame time: 10 at 0.02 s gives 0.2.
    const Vector3 position =
        dontSmoothFollow ? wantedPosition : Vector3::Slerp(self.Position(), wantedPosition, damping * deltaTime);
    self.SetPosition(position);

    // Measured from the smoothed position, not the wanted one, so the camera aims at the target
    // even while lagging behind.
    const Vector3 toTarget = lookAt - position;
    // A zero vector has no direction, so the current rotation is kept when the camera sits on the
    // look-at point.
    lookAtRotation = toTarget.SqrMagnitude() > 0 ? Quaternion::LookRotation(toTarget) : self.Rotation();
    self.SetRotation(dontSmoothLookAt ? lookAtRotation
                                      : Quaternion::Slerp(self.Rotation(), lookAtRotation, lookAtDamping * deltaTime));
}

}  // namespace arena
