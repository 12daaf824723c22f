/*
 * Indexes a weapon's authored attack animations by actionId and picks one at random. The pick
 * reads the index and not the authored list, so SetupAnimations has to run first and again after
 * the list changes.
 */
#include "src/data/weapon_data.h"

#include "engine/base/random.h"
#include "engine/scene/ref_fields.h"

namespace arena {

void WeaponData::Describe(Fields<WeaponData>& f) {
    f("equipPosition", &WeaponData::equipPosition);
    f("rightHandObject", &WeaponData::rightHandObject);
    f("leftHandObject", &WeaponData::leftHandObject);
    f("shieldObject", &WeaponData::shieldObject);
    f("attackAnimations", &WeaponData::attackAnimations);
    f("damageTemplate", &WeaponData::damageTemplate);
    f("damage", &WeaponData::damage);
    f("reloadOneAmmoAtATime", &WeaponData::reloadOneAmmoAtATime);
    f("reloadDuration", &WeaponData::reloadDuration);
    f("unlimitAmmo", &WeaponData::unlimitAmmo);
    f("maxAmmo", &WeaponData::maxAmmo);
    f("maxReserveAmmo", &WeaponData::maxReserveAmmo);
    f("spread", &WeaponData::spread);
    f("staggerX", &WeaponData::staggerX);
    f("staggerY", &WeaponData::staggerY);
    f("attackFx", &WeaponData::attackFx);
    f("clipOutFx", &WeaponData::clipOutFx);
    f("clipInFx", &WeaponData::clipInFx);
    f("emptyFx", &WeaponData::emptyFx);
    f("weaponAnimId", &WeaponData::weaponAnimId);
}

ARENA_REGISTER(WeaponData)

void WeaponData::SetupAnimations() {
    // Clearing first drops ids that are no longer authored. With ids 1, 2, 1 the result is two
    // entries: the third animation under 1, then 2, each with an even chance of being picked.
    AttackAnimations.Clear();
    for (const AttackAnimation& animation : attackAnimations)
        AttackAnimations.Set(animation.actionId, animation);
}

std::optional<AttackAnimation> WeaponData::GetRandomAttackAnimation() const {
    // Also the result before SetupAnimations has run.
    if (AttackAnimations.Empty()) return std::nullopt;
    // At does not check its index, so this relies on the integer Range leaving out its upper
    // bound.
    const int index = Random::Range(0, static_cast<int>(AttackAnimations.Size()));
    return AttackAnimations.At(static_cast<size_t>(index)).second;
}

}  // namespace arena
