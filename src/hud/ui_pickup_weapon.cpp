/*
 * Refreshes a weapon button each frame from the pickup it refers to, and turns a click into a
 * command on the local character. Frame and click each read the reference anew and handle a
 * missing pickup themselves.
 */
#include "src/hud/ui_pickup_weapon.h"

#include "engine/base/format.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/ui/text.h"
#include "src/combat/character_entity.h"
#include "src/combat/pickup_entity.h"
#include "src/data/weapon_data.h"
#include "src/hud/hud_widgets.h"
#include "src/hud/ui_gameplay.h"

namespace arena {

void UIPickupWeapon::Describe(Fields<UIPickupWeapon>& f) {
    f("ammoAmount", &UIPickupWeapon::ammoAmount);
}

ARENA_REGISTER(UIPickupWeapon)

ARENA_CALLS(UIPickupWeapon) {
    calls("OnClickSelectWeapon", &UIPickupWeapon::OnClickSelectWeapon);
}

void UIPickupWeapon::OnFrame() {
    UIWeaponSelectEntry::OnFrame();
    const PickupEntity* pickup = pickupEntity.Get();
    WeaponData* weapon = pickup != nullptr ? pickup->weaponData : nullptr;
    SetWeaponData(weapon);
    // A non-null weapon implies a non-null pickup, so the count can be read without another check.
    // A weapon with unlimited ammunition shows an empty text, not a number.
    hud::SetText(ammoAmount, weapon == nullptr || weapon->unlimitAmmo ? std::string()
                                                                      : text::FormatN0(pickup->ammoAmount));
}

void UIPickupWeapon::OnClickSelectWeapon() {
    const PickupEntity* pickup = pickupEntity.Get();
    CharacterEntity* character = UIGameplay::LocalCharacter();
    if (pickup == nullptr || character == nullptr) return;
    character->CmdPickup(pickup->GetNetId());
}

}  // namespace arena
