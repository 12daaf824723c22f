/*
 * Draws random points from a cube by passing the radius as the half extent on all three axes, with
 * no rejection of corners.
 */
#include "src/data/simple_sphere_data.h"

#include "engine/scene/ref_fields.h"

namespace arena {

void SimpleSphereData::Describe(Fields<SimpleSphereData>& f) {
    f("radius", &SimpleSphereData::radius);
}

ARENA_REGISTER(SimpleSphereData)

Vector3 SimpleSphereData::GetRandomPosition() const {
    return RandomInBox(Vector3(radius, radius, radius));
}

}  // namespace arena
