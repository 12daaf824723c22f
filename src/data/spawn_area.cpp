/*
 * Picks a random point on a flat rectangle around the object.
 */
#include "src/data/spawn_area.h"

#include "engine/base/random.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"

namespace arena {

void SpawnArea::Describe(Fields<SpawnArea>& f) {
    f("areaSizeX", &SpawnArea::areaSizeX);
    f("areaSizeZ", &SpawnArea::areaSizeZ);
}

ARENA_REGISTER(SpawnArea)

Vector3 SpawnArea::GetSpawnPosition() const {
    // Half extents on either side: 10 gives -5 to 5. Separate statements fix the draw order, which
    // constructor arguments would not.
    const float x = Random::Range(-areaSizeX / 2, areaSizeX / 2);
    const float z = Random::Range(-areaSizeZ / 2, areaSizeZ / 2);
    return GetTransform().Position() + Vector3(x, 0, z);
}

}  // namespace arena
