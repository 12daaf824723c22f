/*
 * Turns two offsets into world positions and random points on the segment between them, using the
 * object's position but not its rotation or scale.
 */
#include "src/data/simple_line_data.h"

#include "engine/base/random.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"

namespace arena {

void SimpleLineData::Describe(Fields<SimpleLineData>& f) {
    f("fromPoint", &SimpleLineData::fromPoint);
    f("toPoint", &SimpleLineData::toPoint);
}

ARENA_REGISTER(SimpleLineData)

Vector3 SimpleLineData::GetFromPosition() const {
    return GetTransform().Position() + fromPoint;
}

Vector3 SimpleLineData::GetToPosition() const {
    return GetTransform().Position() + toPoint;
}

Vector3 SimpleLineData::GetRandomPosition() const {
    // One t serves all axes, which keeps the point on the line: from (0,0,0) to (10,0,20), 0.25
    // gives (2.5,0,5).
    const float t = Random::Range(0.0f, 1.0f);
    Vector3 p = fromPoint + (toPoint - fromPoint) * t;
    // Substituted before the object's position is added, so a fixed value is an offset too, not a
    // world coordinate.
    if (isFixRandomX) p.x = fixRandomX;
    if (isFixRandomY) p.y = fixRandomY;
    if (isFixRandomZ) p.z = fixRandomZ;
    return GetTransform().Position() + p;
}

}  // namespace arena
