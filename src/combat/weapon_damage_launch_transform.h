#pragma once
// WeaponDamageLaunchTransform: marks the root of a hand model as the point damage entities leave
// from when the weapon in that hand attacks.

#include "engine/scene/scene_component.h"

namespace arena {

class WeaponDamageLaunchTransform : public SceneComponent {
    ARENA_OBJECT(WeaponDamageLaunchTransform, SceneComponent)
public:
    static void Describe(Fields<WeaponDamageLaunchTransform>&);
};

}  // namespace arena
