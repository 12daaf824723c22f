/*
 * Draws random points using the radius as half extent per axis.
 */
#include "src/data/simple_sphere_data.h"

namespace arena {

ARENA_REGISTER(SimpleSphereData)

Vector3 SimpleSphereData::GetRandomPosition() const {
    return RandomInBox(Vector3(radius, radius, radius));
}

}  // namespace arena
