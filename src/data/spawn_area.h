#pragma once
// SpawnArea: a flat, axis-aligned rectangle centred on its object where things may appear. The
// object's rotation and scale are ignored.

#include "engine/base/vector.h"
#include "engine/scene/scene_component.h"

namespace arena {

class SpawnArea : public SceneComponent {
    ARENA_OBJECT(SpawnArea, SceneComponent)
public:
    float areaSizeX = 0;  ///< full extent along world X, world units
    float areaSizeZ = 0;  ///< full extent along world Z, world units

    /// The object's position plus a uniform offset within the rectangle (x drawn first, then z);
    /// the height is the object's own.
    Vector3 GetSpawnPosition() const;

    static void Describe(Fields<SpawnArea>& f);
};

}  // namespace arena
