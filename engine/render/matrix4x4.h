#pragma once
// Matrix4x4: the 4 x 4 float matrix the client hands to its shaders, column-major (m[column * 4 +
// row]) as OpenGL expects. Cameras build theirs here; game code rarely needs one.

#include "engine/base/quaternion.h"
#include "engine/base/vector.h"

namespace arena {

struct Matrix4x4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4x4 Identity() { return {}; }
    /// Translation, then rotation, then scale applied to a point: T * R * S.
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    static Matrix4x4 Scale(Vector3 s);
    /// OpenGL clip space (z in [-1, 1]) for a view looking along -Z; fovDeg is vertical.
    static Matrix4x4 Perspective(float fovDeg, float aspect, float zNear, float zFar);
    /// OpenGL clip space for the box [left, right] x [bottom, top] x [-zNear, -zFar].
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

    float& At(int row, int column) { return m[column * 4 + row]; }
    float At(int row, int column) const { return m[column * 4 + row]; }
    Matrix4x4 operator*(const Matrix4x4& o) const;
    /// The point with w = 1, divided by the resulting w.
    Vector3 MultiplyPoint(Vector3 p) const;
    /// The point with w = 1, without the divide (affine matrices).
    Vector3 MultiplyPoint3x4(Vector3 p) const;
};

}  // namespace arena
