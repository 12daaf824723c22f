#pragma once
// BRPattern: one way a match can go: the zone's circles, first to last, and the spawner's flight.

#include <vector>

#include "engine/scene/scene_object.h"
#include "engine/scene/template_ref.h"
#include "src/battleroyale/br_circle.h"
#include "src/data/simple_line_data.h"

namespace arena {

struct BRPattern {
    ARENA_RECORD(BRPattern, void)
public:
    std::vector<BRCircle> circles;       ///< the zone sequence, first to last
    Ref<SimpleLineData> spawnerMovement;  ///< the flight, from GetFromPosition() to GetToPosition()
    float spawnerMoveDuration = 0;       ///< seconds of flight; > 0

    static void Describe(Fields<BRPattern>& f);
};

}  // namespace arena
