/*
 * Lists the fields of one attack record by name for reflection; a field left out here stays
 * unknown to whatever works through Describe.
 */
#include "src/data/attack_animation.h"

#include "engine/scene/ref_fields.h"

namespace arena {

void AttackAnimation::Describe(Fields<AttackAnimation>& f) {
    f("actionId", &AttackAnimation::actionId);
    f("animationDuration", &AttackAnimation::animationDuration);
    f("launchDuration", &AttackAnimation::launchDuration);
    f("speed", &AttackAnimation::speed);
    f("isAnimationForLeftHandWeapon", &AttackAnimation::isAnimationForLeftHandWeapon);
}

ARENA_REGISTER(AttackAnimation)

}  // namespace arena
