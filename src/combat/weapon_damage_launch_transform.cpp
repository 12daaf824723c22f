/*
 * Registers a component without described fields; its presence on an object is the information.
 */
#include "src/combat/weapon_damage_launch_transform.h"

#include "engine/scene/ref_fields.h"

namespace arena {

void WeaponDamageLaunchTransform::Describe(Fields<WeaponDamageLaunchTransform>&) {}

ARENA_REGISTER(WeaponDamageLaunchTransform)

}  // namespace arena
