#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/render/render_registry.h"
#include "engine/render/render_texture.h"
#include "engine/render/screen.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"

namespace arena {

void Camera::Describe(Fields<Camera>& f) {
    f("orthographic", &Camera::orthographic)("fieldOfView", &Camera::fieldOfView)(
        "orthographicSize", &Camera::orthographicSize)("nearClipPlane", &Camera::nearClipPlane)(
        "farClipPlane", &Camera::farClipPlane)("rect", &Camera::rect)("cullingMask", &Camera::cullingMask)(
        "clearColor", &Camera::clearColor)("depth", &Camera::depth);
}

ARENA_REGISTER(Camera)

std::optional<Vector3> Ray::PointAtHeight(float height) const {
    if (direction.y == 0) return std::nullopt;
    const float distance = (height - origin.y) / direction.y;
    if (distance < 0) return std::nullopt;
    return GetPoint(distance);
}

int Camera::TargetWidth() const {
    return targetTexture ? targetTexture->Width() : Screen::Width();
}

int Camera::TargetHeight() const {
    return targetTexture ? targetTexture->Height() : Screen::Height();
}

Rect Camera::PixelRect() const {
    // The edges are clamped, not the size: a rect from 0.5 to 1.5 across an 800 pixel target
    // covers pixels 400 to 800.
    const float x0 = std::clamp(rect.XMin(), 0.0f, 1.0f), x1 = std::clamp(rect.XMax(), 0.0f, 1.0f);
    const float y0 = std::clamp(rect.YMin(), 0.0f, 1.0f), y1 = std::clamp(rect.YMax(), 0.0f, 1.0f);
    const auto w = static_cast<float>(TargetWidth()), h = static_cast<float>(TargetHeight());
    return Rect::MinMaxRect(x0 * w, y0 * h, x1 * w, y1 * h);
}

float Camera::Aspect() const {
    const Rect r = PixelRect();
    // An area without height gets aspect 1, which avoids a division by zero.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Vector2 Camera::HalfExtent() const {
    // The perspective value holds at depth 1 and grows linearly with depth; 60 degrees gives
    // tan(30°), about 0.577.
    const float halfHeight = orthographic ? orthographicSize : std::tan(fieldOfView * math::kDeg2Rad * 0.5f);
    return {halfHeight * Aspect(), halfHeight};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Transform& t = GetTransform();
    const Vector3 p = t.Rotation().Inverse() * (world - t.Position());
    const Vector2 half = HalfExtent();
    // Perspective divides by the depth; a point on the camera plane has no viewport position.
    const float scale = orthographic ? 1.0f : (p.z != 0 ? 1.0f / p.z : 0.0f);
    // Maps -half..half to 0..1: an offset equal to half.x gives 0.5 + 0.5 = 1. On the camera plane
    // in perspective the zero scale yields the centre, (0.5, 0.5).
    return {0.5f + p.x * scale / half.x * 0.5f, 0.5f + p.y * scale / half.y * 0.5f, p.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    const Rect r = PixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    const Rect r = PixelRect();
    // An empty area maps to 0 instead of dividing by zero.
    return {r.width > 0 ? (s.x - r.x) / r.width : 0, r.height > 0 ? (s.y - r.y) / r.height : 0, s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    const Transform& t = GetTransform();
    const Vector2 half = HalfExtent();
    const float scale = orthographic ? 1.0f : v.z;
    // The inverse of WorldToViewportPoint: 0..1 goes back to -1..1, then to units at depth v.z. In
    // perspective a depth of 0 collapses every x and y onto the camera's position.
    const Vector3 local{(v.x * 2 - 1) * half.x * scale, (v.y * 2 - 1) * half.y * scale, v.z};
    return t.Position() + t.Rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
    const Transform& t = GetTransform();
    const Vector3 onNear = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    // Orthographic rays are parallel, so they differ only in origin. Perspective rays fan out from
    // the camera's position, which needs a non-zero near plane to give a direction.
    if (orthographic) return {onNear, t.Forward().Normalized()};
    return {onNear, (onNear - t.Position()).Normalized()};
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
    const Transform& t = GetTransform();
    // The inverse of the camera's pose, then Z flipped: OpenGL's view looks along -Z.
    const Quaternion inv = t.Rotation().Inverse();
    // Undoing p' = R p + t gives R⁻¹ p' - R⁻¹ t, so the negated position must itself be turned by
    // the inverse rotation.
    const Matrix4x4 inverse = Matrix4x4::TRS(inv * -t.Position(), inv, Vector3::One());
    return Matrix4x4::Scale({1, 1, -1}) * inverse;
}

Matrix4x4 Camera::ProjectionMatrix() const {
    if (!orthographic) return Matrix4x4::Perspective(fieldOfView, Aspect(), nearClipPlane, farClipPlane);
    const Vector2 half = HalfExtent();
    return Matrix4x4::Ortho(-half.x, half.x, -half.y, half.y, nearClipPlane, farClipPlane);
}

void Camera::OnEnable() {
    RenderRegistry::Add(this);
}

void Camera::OnDisable() {
    RenderRegistry::Remove(this);
}

}  // namespace arena
