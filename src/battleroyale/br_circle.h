#pragma once
// BRCircle: one stage of the safe zone. Its centre is the world position of the sphere's object.

#include "engine/base/vector.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_ref.h"
#include "src/data/simple_sphere_data.h"

namespace arena {

struct BRCircle {
    ARENA_RECORD(BRCircle, void)
public:
    Ref<SimpleSphereData> circleData;  ///< centre (its object's position) and radius
    float shrinkDelay = 0;             ///< seconds this circle stands still before shrinking
    float shrinkDuration = 0;          ///< seconds to shrink from this circle to the next; > 0
    float hpRateDps = 0;               ///< share of total hit points lost per second outside (0.05 = 5 %)

    /// The sphere's radius; 0 without one.
    float Radius() const;
    /// The sphere's world position; the origin without one.
    Vector3 Center() const;

    static void Describe(Fields<BRCircle>& f);
};

}  // namespace arena
