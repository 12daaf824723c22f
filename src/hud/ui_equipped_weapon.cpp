/*
 * Refreshes one weapon slot of the HUD each frame: ammunition, the selected sign and the reload
 * fill. Ammunition comes from the slot's equippedWeapon, while selection and reload progress come
 * from the local character, which may be absent. A click just sends a command; the sign follows
 * the character's selectWeaponIndex on a later frame.
 */
#include "src/hud/ui_equipped_weapon.h"

#include <algorithm>

#include "engine/base/format.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "src/combat/character_entity.h"
#include "src/data/weapon_data.h"
#include "src/hud/hud_widgets.h"
#include "src/hud/ui_gameplay.h"

namespace arena {

void UIEquippedWeapon::Describe(Fields<UIEquippedWeapon>& f) {
    f("ammoAmountContainer", &UIEquippedWeapon::ammoAmountContainer);
    f("currentAmmo", &UIEquippedWeapon::currentAmmo);
    f("currentReserveAmmo", &UIEquippedWeapon::currentReserveAmmo);
    f("selectedSign", &UIEquippedWeapon::selectedSign);
    f("fillReload", &UIEquippedWeapon::fillReload);
}

ARENA_REGISTER(UIEquippedWeapon)

ARENA_CALLS(UIEquippedWeapon) {
    calls("OnClickSelectWeapon", &UIEquippedWeapon::OnClickSelectWeapon);
}

void UIEquippedWeapon::OnFrame() {
    UIWeaponSelectEntry::OnFrame();
    WeaponData* weapon = equippedWeapon.GetWeaponData();
    SetWeaponData(weapon);
    // The null test has to come first, as the second test reads the weapon. An empty slot and
    // unlimited ammunition look the same here: blank texts and a hidden container.
    if (weapon == nullptr || weapon->unlimitAmmo) {
        hud::SetText(currentAmmo, {});
        hud::SetText(currentReserveAmmo, {});
        hud::SetActive(ammoAmountContainer, false);
    } else {
        hud::SetText(currentAmmo, text::FormatN0(equippedWeapon.currentAmmo));
        hud::SetText(currentReserveAmmo, text::FormatN0(equippedWeapon.currentReserveAmmo));
        hud::SetActive(ammoAmountContainer, true);
    }
    const CharacterEntity* character = UIGameplay::LocalCharacter();
    // The slot counts as held when its index in the available list equals the character's selected
    // one.
    const bool held = character != nullptr && character->selectWeaponIndex.Get() == indexInAvailableList;
    hud::SetActive(selectedSign, held);
    // Reload state belongs to the character, so testing held first keeps the other slots from
    // showing it. It also guarantees a non-null character here and in the fill below.
    const bool reloading = held && character->AttackState().isReloading;
    if (Image* fill = fillReload.Get()) {
        fill->Object().SetActive(reloading);
        // The clamp keeps the bar between empty and full if the rate leaves 0 to 1.
        if (reloading) fill->SetFillAmount(std::clamp(character->FinishReloadTimeRate(), 0.0f, 1.0f));
    }
}

void UIEquippedWeapon::OnClickSelectWeapon() {
    if (CharacterEntity* character = UIGameplay::LocalCharacter())
        character->CmdChangeWeapon(indexInAvailableList);
}

}  // namespace arena
