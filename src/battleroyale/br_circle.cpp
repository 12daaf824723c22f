/*
 * Lists a zone stage's four authored fields for the engine and reads radius and centre from the
 * referenced sphere on each call, caching neither.
 */
#include "src/battleroyale/br_circle.h"

#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"

namespace arena {

void BRCircle::Describe(Fields<BRCircle>& f) {
    f("circleData", &BRCircle::circleData)("shrinkDelay", &BRCircle::shrinkDelay);
    f("shrinkDuration", &BRCircle::shrinkDuration)("hpRateDps", &BRCircle::hpRateDps);
}

ARENA_REGISTER(BRCircle)

float BRCircle::Radius() const {
    const SimpleSphereData* sphere = circleData.Get();
    return sphere != nullptr ? sphere->radius : 0.0f;
}

Vector3 BRCircle::Center() const {
    const SimpleSphereData* sphere = circleData.Get();
    // A missing sphere as the next circle makes a shrink from radius 80 pass 40 halfway, closing
    // on the origin.
    return sphere != nullptr ? sphere->Object().GetTransform().Position() : Vector3{};
}

}  // namespace arena
