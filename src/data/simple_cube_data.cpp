/*
 * Picks random points in the box from its half extents.
 */
#include "src/data/simple_cube_data.h"

namespace arena {

ARENA_REGISTER(SimpleCubeData)

Vector3 SimpleCubeData::GetRandomPosition() const {
    return RandomInBox(size * 0.5f);
}

}  // namespace arena
