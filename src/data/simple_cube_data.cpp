/*
 * Picks random points of a box by passing half extents to the inherited RandomInBox: a size of 10
 * becomes 5.
 */
#include "src/data/simple_cube_data.h"

#include "engine/scene/ref_fields.h"

namespace arena {

void SimpleCubeData::Describe(Fields<SimpleCubeData>& f) {
    f("size", &SimpleCubeData::size);
}

ARENA_REGISTER(SimpleCubeData)

Vector3 SimpleCubeData::GetRandomPosition() const {
    return RandomInBox(size * 0.5f);
}

}  // namespace arena
