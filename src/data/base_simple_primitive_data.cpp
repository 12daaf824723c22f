/*
 * Picks a random point in a box around an object's position, each axis either drawn or replaced by
 * its authored offset, and names those settings for reflection.
 */
#include "src/data/base_simple_primitive_data.h"

#include "engine/base/random.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"

namespace arena {

void BaseSimplePrimitiveData::Describe(Fields<BaseSimplePrimitiveData>& f) {
    f("isFixRandomX", &BaseSimplePrimitiveData::isFixRandomX);
    f("fixRandomX", &BaseSimplePrimitiveData::fixRandomX);
    f("isFixRandomY", &BaseSimplePrimitiveData::isFixRandomY);
    f("fixRandomY", &BaseSimplePrimitiveData::fixRandomY);
    f("isFixRandomZ", &BaseSimplePrimitiveData::isFixRandomZ);
    f("fixRandomZ", &BaseSimplePrimitiveData::fixRandomZ);
    f("gizmosColor", &BaseSimplePrimitiveData::gizmosColor);
}

ARENA_REGISTER(BaseSimplePrimitiveData)

namespace {
float Axis(bool fixed, float fixedValue, float halfExtent) {
    return fixed ? fixedValue : Random::Range(-halfExtent, halfExtent);
}
}  // namespace

Vector3 BaseSimplePrimitiveData::RandomInBox(Vector3 halfExtents) const {
    // Separate statements: the draws must happen in X, Y, Z order.
    const float x = Axis(isFixRandomX, fixRandomX, halfExtents.x);
    const float y = Axis(isFixRandomY, fixRandomY, halfExtents.y);
    const float z = Axis(isFixRandomZ, fixRandomZ, halfExtents.z);
    // At position (10, 0, 5) with half extents (2, 0, 2) and Y fixed to 3, X lies between 8 and
    // 12, Y is 3 and Z lies between 3 and 7.
    return GetTransform().Position() + Vector3(x, y, z);
}

}  // namespace arena
