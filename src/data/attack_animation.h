#pragma once
// AttackAnimation: one authored attack of a weapon.

#include <cstdint>

#include "engine/reflect/fields.h"

namespace arena {

struct AttackAnimation {
    ARENA_RECORD(AttackAnimation, void)
public:
    int32_t actionId = 0;         ///< action id sent to the animator; key in WeaponData::AttackAnimations
    float animationDuration = 0;  ///< seconds the attack animation lasts
    float launchDuration = 0;     ///< seconds from the animation's start to the damage launch
    float speed = 1;              ///< playback speed
    bool isAnimationForLeftHandWeapon = false;  ///< fires the left-hand weapon

    friend bool operator==(const AttackAnimation&, const AttackAnimation&) = default;

    static void Describe(Fields<AttackAnimation>& f);
};

}  // namespace arena
