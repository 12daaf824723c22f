/*
 * Indexes the authored attack animations by action id and draws random ones from that index, which
 * stays empty until SetupAnimations has run.
 */
#include "src/data/weapon_data.h"

#include "engine/base/random.h"

namespace arena {

ARENA_REGISTER(WeaponData)

void WeaponData::SetupAnimations() {
    AttackAnimations.Clear();
    for (const AttackAnimation& animation : attackAnimations)
        AttackAnimations.Set(animation.actionId, animation);
}

std::optional<AttackAnimation> WeaponData::GetRandomAttackAnimation() const {
    if (AttackAnimations.Empty()) return std::nullopt;
    // The draw is over distinct action ids, so an id authored twice counts once.
    const int index = Random::Range(0, static_cast<int>(AttackAnimations.Size()));
    return AttackAnimations.At(static_cast<size_t>(index)).second;
}

}  // namespace arena
