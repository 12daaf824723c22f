#pragma once
// Camera: a view of the scene. It looks along its object's forward axis (+Z of the transform),
// with Y up; the transform's scale plays no part. Viewport coordinates run 0..1 over the
// camera's own rectangle, bottom-left origin; screen coordinates are pixels of the render target
// (the camera's RenderTexture when it has one, else the Screen), bottom-left origin. A point's
// z in both is its distance in front of the camera along the view axis (negative behind it).

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/base/color.h"
#include "engine/base/rect.h"
#include "engine/reflect/fields.h"
#include "engine/render/matrix4x4.h"
#include "engine/scene/scene_component.h"

namespace arena {

class RenderTexture;

struct Ray {
    Vector3 origin;
    Vector3 direction;  ///< unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
    /// Where the ray crosses the horizontal plane at `height`; none when it runs along the plane
    /// or away from it.
    std::optional<Vector3> PointAtHeight(float height) const;
};

class Camera : public SceneComponent {
    ARENA_OBJECT(Camera, SceneComponent)
public:
    bool orthographic = false;
    float fieldOfView = 60;              ///< degrees, vertical; perspective only
    float orthographicSize = 5;          ///< half the view's height in world units; orthographic only
    float nearClipPlane = 0.3f;          ///< world units, > 0 for perspective
    float farClipPlane = 1000;           ///< world units, > nearClipPlane
    Rect rect{0, 0, 1, 1};               ///< the part of the target drawn into, normalised 0..1
    uint32_t cullingMask = 0xFFFFFFFFu;  ///< bit n set: objects on layer n are drawn
    Color clearColor{0.19f, 0.3f, 0.47f, 1};
    float depth = 0;  ///< cameras draw in increasing depth; later ones on top

    /// Where it renders; null: the screen.
    const std::shared_ptr<RenderTexture>& TargetTexture() const { return targetTexture; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> target) { targetTexture = std::move(target); }

    /// Size of the render target in pixels.
    int TargetWidth() const;
    int TargetHeight() const;
    /// The camera's rectangle in target pixels (rect clipped to 0..1).
    Rect PixelRect() const;
    /// Width / height of PixelRect().
    float Aspect() const;
    bool SeesLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask >> layer & 1u) != 0; }

    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    /// The point at viewport (x, y) `z` units in front of the camera.
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    /// The ray from the near plane through a viewport or screen point (z is ignored).
    Ray ViewportPointToRay(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector3 screen) const;

    /// For the renderer: world to view space (OpenGL convention, looking along -Z) and the
    /// projection to clip space.
    Matrix4x4 WorldToCameraMatrix() const;
    Matrix4x4 ProjectionMatrix() const;

    static void Describe(Fields<Camera>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    /// Half the view's width and height at one unit of distance (perspective) or in world units
    /// (orthographic).
    Vector2 HalfExtent() const;
    std::shared_ptr<RenderTexture> targetTexture;
};

}  // namespace arena
