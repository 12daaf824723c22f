/*
 * Picks a random point on the rectangle around the object.
 */
#include "src/data/spawn_area.h"

#include "engine/base/random.h"
#include "engine/scene/transform.h"

namespace arena {

ARENA_REGISTER(SpawnArea)

Vector3 SpawnArea::GetSpawnPosition() const {
    // Halving centres the range: areaSizeX 10 gives offsets from -5 to 5.
    const float x = Random::Range(-areaSizeX / 2, areaSizeX / 2);
    const float z = Random::Range(-areaSizeZ / 2, areaSizeZ / 2);
    return GetTransform().Position() + Vector3(x, 0, z);
}

}  // namespace arena
