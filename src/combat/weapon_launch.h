#pragma once
// The launch of one attack of a weapon, on the server: the weapon record lives in src/data, which
// knows nothing of characters and damage entities, so the launch lives here. It creates the
// weapon's `spread` damage entities with their stagger and share of the damage, tells the clients
// of nearby players to make visible copies (the attack message) and plays the launch effect on
// every client.

namespace arena {

class CharacterEntity;
class WeaponData;

/// Server only; nothing without an attacker or where no server runs. Players within the damage
/// template's attack range + kAttackMessageMargin of the attacker receive the attack message
/// (bots never do). `spread` ≤ 0 launches nothing.
void LaunchWeapon(const WeaponData& weapon, CharacterEntity* attacker, bool isLeftHandWeapon);

/// World units beyond the attack range within which players are told of an attack.
inline constexpr float kAttackMessageMargin = 5.0f;

}  // namespace arena
