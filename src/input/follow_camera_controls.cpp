/*
 * Feeds pointer and scroll axes into the orbit angles and distance inherited from the base camera,
 * then runs the base follow step. Input accumulates in those inherited fields from frame to frame,
 * starting from the values OnStart puts there. The follow step comes last, so input takes effect
 * in the same frame.
 */
#include "src/input/follow_camera_controls.h"

#include "engine/base/math_util.h"
#include "engine/base/time.h"
#include "engine/scene/ref_fields.h"
#include "src/input/input_manager.h"

namespace arena {

ARENA_REGISTER(FollowCameraControls)

void FollowCameraControls::Describe(Fields<FollowCameraControls>& f) {
    f("updateRotation", &FollowCameraControls::updateRotation)("updateZoom",
                                                               &FollowCameraControls::updateZoom);
    f("limitXRotation", &FollowCameraControls::limitXRotation)(
        "minXRotation", &FollowCameraControls::minXRotation)("maxXRotation",
                                                             &FollowCameraControls::maxXRotation);
    f("limitYRotation", &FollowCameraControls::limitYRotation)(
        "minYRotation", &FollowCameraControls::minYRotation)("maxYRotation",
                                                             &FollowCameraControls::maxYRotation);
    f("startXRotation", &FollowCameraControls::startXRotation)(
        "startYRotation", &FollowCameraControls::startYRotation)("rotationSpeed",
                                                                 &FollowCameraControls::rotationSpeed);
    f("limitZoomDistance", &FollowCameraControls::limitZoomDistance)(
        "minZoomDistance", &FollowCameraControls::minZoomDistance)("maxZoomDistance",
                                                                   &FollowCameraControls::maxZoomDistance);
    f("startZoomDistance", &FollowCameraControls::startZoomDistance)("zoomSpeed",
                                                                     &FollowCameraControls::zoomSpeed);
}

// Replaces any authored xRotation, yRotation and zoomDistance with the start values. Limits are
// not applied here but in OnFrame.
void FollowCameraControls::OnStart() {
    xRotation = startXRotation;
    yRotation = startYRotation;
    zoomDistance = startZoomDistance;
}

void FollowCameraControls::OnFrame() {
    if (updateRotation) {
        const float mx = InputManager::GetAxis("Mouse X", false);
        const float my = InputManager::GetAxis("Mouse Y", false);
        // Subtracted, so a positive "Mouse Y" lowers the pitch: 0.5 at speed 5 takes 20 degrees to
        // 17.5.
        xRotation -= my * rotationSpeed;
        // The stored angle itself is clamped, so pushing against a limit builds up no excess and
        // moving back responds at once.
        if (limitXRotation) xRotation = math::Clamp(xRotation, minXRotation, maxXRotation);
        yRotation += mx * rotationSpeed;
        if (limitYRotation) yRotation = math::Clamp(yRotation, minYRotation, maxYRotation);
    }
    if (updateZoom) {
        zoomDistance += InputManager::GetAxis("Mouse ScrollWheel", false) * zoomSpeed;
        // Both bounds default to 0, so they need values before the limit is switched on.
        if (limitZoomDistance) zoomDistance = math::Clamp(zoomDistance, minZoomDistance, maxZoomDistance);
    }
    // With useTargetYRotation on, this step ignores the yaw set above; with zoomByAspectRatio on,
    // it replaces the zoom distance.
    UpdateFollow(Time::DeltaTime());
}

}  // namespace arena
