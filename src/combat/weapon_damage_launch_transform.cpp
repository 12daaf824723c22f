/*
 * Registers the marker component, which adds no behaviour of its own.
 */
#include "src/combat/weapon_damage_launch_transform.h"

namespace arena {

ARENA_REGISTER(WeaponDamageLaunchTransform)

}  // namespace arena
