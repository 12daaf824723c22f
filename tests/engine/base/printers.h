#pragma once
// Readable gtest output for the math types.

#include "engine/base/color.h"
#include "engine/base/quaternion.h"
#include "engine/base/rect.h"
#include "engine/base/vector.h"

#include <ostream>

namespace arena {

inline void PrintTo(const Vector2& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}
inline void PrintTo(const Vector3& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline void PrintTo(const Quaternion& q, std::ostream* os) {
    *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline void PrintTo(const Color& c, std::ostream* os) {
    *os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "rect(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

}  // namespace arena

/// Vector3 equality within a tolerance, printing both sides on failure.
#define EXPECT_VEC3_NEAR(a, b, tol) EXPECT_PRED3(::arena::Vector3::ApproxEqual, a, b, tol)
