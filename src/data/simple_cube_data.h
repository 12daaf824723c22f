#pragma once
// SimpleCubeData: a box-shaped area (the battle-royale drop area).

#include "src/data/base_simple_primitive_data.h"

namespace arena {

/// Axis-aligned box of `size` centred on the object.
class SimpleCubeData : public BaseSimplePrimitiveData {
    ARENA_OBJECT(SimpleCubeData, BaseSimplePrimitiveData)
public:
    Vector3 size;  ///< full extents along X, Y and Z

    Vector3 GetRandomPosition() const override;

    static void Describe(Fields<SimpleCubeData>& f);
};

}  // namespace arena
