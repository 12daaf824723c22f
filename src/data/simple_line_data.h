#pragma once
// SimpleLineData: a segment (the battle-royale spawner's flight path).

#include "src/data/base_simple_primitive_data.h"

namespace arena {

/// Segment between two offsets from the object.
class SimpleLineData : public BaseSimplePrimitiveData {
    ARENA_OBJECT(SimpleLineData, BaseSimplePrimitiveData)
public:
    Vector3 fromPoint;  ///< offset of the start from the object's position
    Vector3 toPoint;    ///< offset of the end from the object's position

    Vector3 GetFromPosition() const;
    Vector3 GetToPosition() const;
    /// A uniform point of the segment, then fixed axes substituted.
    Vector3 GetRandomPosition() const override;

    static void Describe(Fields<SimpleLineData>& f);
};

}  // namespace arena
