/*
 * Builds and applies 4x4 matrices for column vectors: translation sits in column 3, and in a * b
 * the right-hand matrix acts first. The builders set only the entries they need and leave the rest
 * as default construction made them. Projections follow OpenGL's clip space, with the view looking
 * along -Z and depth running from -1 to 1.
 */
#include "engine/render/matrix4x4.h"

#include <cmath>

#include "engine/base/math_util.h"

namespace arena {

Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
    Matrix4x4 r;
    // The first three columns are the images of the unit axes, so scale acts before rotation and
    // translation comes last.
    const Vector3 axes[3] = {rotation * Vector3::Right() * scale.x, rotation * Vector3::Up() * scale.y,
                             rotation * Vector3::Forward() * scale.z};
    for (int c = 0; c < 3; ++c) {
        r.At(0, c) = axes[c].x;
        r.At(1, c) = axes[c].y;
        r.At(2, c) = axes[c].z;
    }
    r.At(0, 3) = position.x;
    r.At(1, 3) = position.y;
    r.At(2, 3) = position.z;
    return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
    Matrix4x4 r;
    r.At(0, 0) = s.x;
    r.At(1, 1) = s.y;
    r.At(2, 2) = s.z;
    return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovDeg, float aspect, float zNear, float zFar) {
    Matrix4x4 r;
    const float f = 1.0f / std::tan(fovDeg * math::kDeg2Rad * 0.5f);
    r.At(0, 0) = f / aspect;
    r.At(1, 1) = f;
    // With near 1 and far 3 these entries are -2 and -3. A point at z = -1 gets depth (2 - 3) / 1
    // = -1, and one at z = -3 gets (6 - 3) / 3 = 1.
    r.At(2, 2) = (zFar + zNear) / (zNear - zFar);
    r.At(2, 3) = 2 * zFar * zNear / (zNear - zFar);
    // Makes w equal to -z, the distance in front of the camera, so the later division by w shrinks
    // far things.
    r.At(3, 2) = -1;
    r.At(3, 3) = 0;
    return r;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 r;
    r.At(0, 0) = 2 / (right - left);
    r.At(1, 1) = 2 / (top - bottom);
    // Depth is linear here: with near 1 and far 3, z = -1 gives 1 - 2 = -1 and z = -3 gives 3 - 2
    // = 1.
    r.At(2, 2) = -2 / (zFar - zNear);
    r.At(0, 3) = -(right + left) / (right - left);
    r.At(1, 3) = -(top + bottom) / (top - bottom);
    r.At(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return r;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += At(row, k) * o.At(k, col);
            r.At(row, col) = sum;
        }
    return r;
}

// Ignores the bottom row, so it suits affine matrices such as those from TRS, Scale and Ortho, but
// not a perspective projection.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
            At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
            At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    const Vector3 v = MultiplyPoint3x4(p);
    const float w = At(3, 0) * p.x + At(3, 1) * p.y + At(3, 2) * p.z + At(3, 3);
    // A point with w = 0 has no finite image and comes back undivided.
    return w != 0 ? v / w : v;
}

}  // namespace arena
