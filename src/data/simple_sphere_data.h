#pragma once
// SimpleSphereData: a sphere (a safe-zone circle: centre and radius).

#include "src/data/base_simple_primitive_data.h"

namespace arena {

/// Sphere of `radius` around the object. Random points are drawn in its bounding cube, so a
/// corner may lie up to sqrt(3) * radius from the centre.
class SimpleSphereData : public BaseSimplePrimitiveData {
    ARENA_OBJECT(SimpleSphereData, BaseSimplePrimitiveData)
public:
    float radius = 0;  ///< world units

    Vector3 GetRandomPosition() const override;

    static void Describe(Fields<SimpleSphereData>& f);
};

}  // namespace arena
