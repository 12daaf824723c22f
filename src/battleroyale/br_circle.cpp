/*
 * Reads a circle's radius and centre from its sphere on each call, so moving or resizing the
 * sphere changes the circle at once.
 */
#include "src/battleroyale/br_circle.h"

#include "engine/scene/transform.h"

namespace arena {

ARENA_REGISTER(BRCircle)

float BRCircle::Radius() const {
    const SimpleSphereData* sphere = circleData.Get();
    return sphere != nullptr ? sphere->radius : 0.0f;
}

Vector3 BRCircle::Center() const {
    const SimpleSphereData* sphere = circleData.Get();
    return sphere != nullptr ? sphere->Object().GetTransform().Position() : Vector3{};
}

}  // namespace arena
