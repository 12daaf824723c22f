#pragma once
// FieldTraits for the math value types, authored as JSON arrays of numbers:
//   Vector2 [x, y]   Vector3 [x, y, z]   Rect [x, y, width, height]
//   Quaternion [x, y, z] (Euler degrees) or [x, y, z, w]
//   Color [r, g, b] / [r, g, b, a] (0-1) or "#RRGGBB" / "#RRGGBBAA"
// Included at the end of field_traits.h, so every field description sees them.

#include "engine/base/color.h"
#include "engine/base/quaternion.h"
#include "engine/base/rect.h"
#include "engine/base/vector.h"
#include "engine/reflect/field_traits.h"

namespace arena {

namespace detail {
/// Reads an array of `minCount`..`maxCount` numbers into `out`; returns the count read, 0 on error.
size_t ReadFloatArray(const Json& j, float* out, size_t minCount, size_t maxCount, ReadContext& ctx);
void WriteFloatArray(const float* values, size_t count, Json& j);
}  // namespace detail

template <>
struct FieldTraits<Vector2> {
    static bool Read(Vector2& out, const Json& j, ReadContext& ctx) {
        float v[2];
        if (!detail::ReadFloatArray(j, v, 2, 2, ctx)) return false;
        out = {v[0], v[1]};
        return true;
    }
    static void Write(const Vector2& v, Json& j) {
        const float a[2] = {v.x, v.y};
        detail::WriteFloatArray(a, 2, j);
    }
    static void Copy(Vector2& d, const Vector2& s, CloneContext&) { d = s; }
};

template <>
struct FieldTraits<Vector3> {
    static bool Read(Vector3& out, const Json& j, ReadContext& ctx) {
        float v[3];
        if (!detail::ReadFloatArray(j, v, 3, 3, ctx)) return false;
        out = {v[0], v[1], v[2]};
        return true;
    }
    static void Write(const Vector3& v, Json& j) {
        const float a[3] = {v.x, v.y, v.z};
        detail::WriteFloatArray(a, 3, j);
    }
    static void Copy(Vector3& d, const Vector3& s, CloneContext&) { d = s; }
};

template <>
struct FieldTraits<Quaternion> {
    static bool Read(Quaternion& out, const Json& j, ReadContext& ctx);
    /// Written as the exact [x, y, z, w] so a round trip keeps the rotation bit for bit.
    static void Write(const Quaternion& v, Json& j) {
        const float a[4] = {v.x, v.y, v.z, v.w};
        detail::WriteFloatArray(a, 4, j);
    }
    static void Copy(Quaternion& d, const Quaternion& s, CloneContext&) { d = s; }
};

template <>
struct FieldTraits<Color> {
    static bool Read(Color& out, const Json& j, ReadContext& ctx);
    static void Write(const Color& v, Json& j) {
        const float a[4] = {v.r, v.g, v.b, v.a};
        detail::WriteFloatArray(a, 4, j);
    }
    static void Copy(Color& d, const Color& s, CloneContext&) { d = s; }
};

template <>
struct FieldTraits<Rect> {
    static bool Read(Rect& out, const Json& j, ReadContext& ctx) {
        float v[4];
        if (!detail::ReadFloatArray(j, v, 4, 4, ctx)) return false;
        out = {v[0], v[1], v[2], v[3]};
        return true;
    }
    static void Write(const Rect& v, Json& j) {
        const float a[4] = {v.x, v.y, v.width, v.height};
        detail::WriteFloatArray(a, 4, j);
    }
    static void Copy(Rect& d, const Rect& s, CloneContext&) { d = s; }
};

}  // namespace arena
