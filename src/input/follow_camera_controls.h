#pragma once
// FollowCameraControls: a FollowCamera the player orbits with the pointer axes ("Mouse X" turns
// the yaw, "Mouse Y" the pitch) and zooms with the scroll axis, each within optional limits.

#include "src/input/follow_camera.h"

namespace arena {

class FollowCameraControls : public FollowCamera {
    ARENA_OBJECT(FollowCameraControls, FollowCamera)
public:
    bool updateRotation = true;  ///< orbit with "Mouse X" / "Mouse Y"
    bool updateZoom = true;      ///< zoom with "Mouse ScrollWheel"
    bool limitXRotation = false;
    float minXRotation = 0;  ///< degrees
    float maxXRotation = 0;  ///< degrees
    bool limitYRotation = false;
    float minYRotation = 0;    ///< degrees
    float maxYRotation = 0;    ///< degrees
    float startXRotation = 0;  ///< degrees, pitch when the component starts
    float startYRotation = 0;  ///< degrees, yaw when the component starts
    float rotationSpeed = 5;   ///< degrees per axis unit
    bool limitZoomDistance = false;
    float minZoomDistance = 0;
    float maxZoomDistance = 0;
    float startZoomDistance = 0;  ///< distance when the component starts
    float zoomSpeed = 5;          ///< distance per axis unit

    static void Describe(Fields<FollowCameraControls>& f);

protected:
    void OnStart() override;
    /// Applies this frame's pointer and scroll input to the orbit, then follows.
    void OnFrame() override;
};

}  // namespace arena
