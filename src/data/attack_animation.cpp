/*
 * Invokes ARENA_REGISTER for AttackAnimation, whose header holds all its other code.
 */
#include "src/data/attack_animation.h"

namespace arena {

ARENA_REGISTER(AttackAnimation)

}  // namespace arena
