#pragma once
// FollowCamera: a third-person camera that orbits its target at a pitch, yaw and distance, follows
// it with damping and turns to look at it with damping. The local player's character makes itself
// the target when it starts.

#include "engine/base/quaternion.h"
#include "engine/base/vector.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_ref.h"

namespace arena {

class FollowCamera : public SceneComponent {
    ARENA_OBJECT(FollowCamera, SceneComponent)
public:
    Ref<Camera> targetCamera;  ///< looked up on the same object when empty
    Ref<Transform> target;     ///< none: the camera orbits the world origin
    Vector3 targetOffset;
    float damping = 10;
    bool dontSmoothFollow = false;
    float lookAtDamping = 2;
    bool dontSmoothLookAt = false;
    float xRotation = 0;  ///< degrees
    float yRotation = 0;  ///< degrees
    bool useTargetYRotation = false;
    float zoomDistance = 10;  ///< also the orthographic size of an orthographic camera
    bool zoomByAspectRatio = false;
    float zoomByAspectRatioWidth = 0;
    float zoomByAspectRatioHeight = 0;
    float zoomByAspectRatioMin = 0;

    static void Describe(Fields<FollowCamera>& f);

    Transform& CacheTransform() { return GetTransform(); }
    /// targetCamera, or the camera on this object when it is unset; null when there is none.
    Camera* CacheCamera();

    /// The position the orbit puts the camera at this frame (after the last update).
    Vector3 WantedPosition() const { return wantedPosition; }

protected:
    void OnFrame() override;
    void OnLateFrame() override {}
    /// The follow steps; derived cameras change the orbit first and then call this.
    void UpdateFollow(float deltaTime);

private:
    Vector3 targetPosition;
    float targetYRotation = 0;
    Vector3 wantedPosition;
    float wantedYRotation = 0;
    float targetaspect = 0;
    float windowaspect = 0;
    float scaleheight = 0;
    float diffScaleHeight = 0;
    float deltaTime = 0;
    Quaternion currentRotation;
    Quaternion lookAtRotation;
};

}  // namespace arena
