// UIGameplay's weapon slot and pickup buttons, and the attribute cards offered for stat points.

#include "src/combat/character_entity.h"
#include "src/combat/pickup_entity.h"
#include "src/hud/hud_widgets.h"
#include "src/hud/ui_equipped_weapon.h"
#include "src/hud/ui_gameplay.h"
#include "src/hud/ui_pickup_weapon.h"
#include "src/hud/ui_random_attributes.h"
#include "src/match/base_network_game_manager.h"

namespace arena {

// Button j mirrors slot j. The index is written even for a hidden button, while the weapon copy is
// refreshed only for a shown one, so a hidden button keeps its last weapon.
void UIGameplay::UpdateWeaponSlots(CharacterEntity& character) {
    const size_t slots = character.equippedWeapons.Count();
    for (size_t j = 0; j < equippedWeapons.size(); ++j) {
        UIEquippedWeapon* entry = equippedWeapons[j].Get();
        if (entry == nullptr) continue;
        entry->indexInAvailableList = static_cast<int>(j);
        // The range test comes first and guards the indexing when there are more buttons than
        // slots.
        const bool shown = j < slots && !character.equippedWeapons[j].IsEmpty();
        if (shown) entry->equippedWeapon = character.equippedWeapons[j];
        entry->Object().SetActive(shown);
    }
}

// Fills buttons from the front and stops when they run out, so further pickups are not listed. The
// second loop continues from the same index: with 2 pickups and 4 buttons, it clears and hides
// buttons 2 and 3.
void UIGameplay::UpdatePickups(CharacterEntity& character) {
    hud::SetActive(pickupWeaponContainer, !character.PickableEntities.empty());
    size_t next = 0;
    for (const Ref<PickupEntity>& pickable : character.PickableEntities) {
        if (next >= pickupWeapons.size()) break;
        UIPickupWeapon* entry = pickupWeapons[next++].Get();
        if (entry == nullptr) continue;
        entry->pickupEntity = pickable;
        entry->Object().SetActive(true);
    }
    for (; next < pickupWeapons.size(); ++next) {
        UIPickupWeapon* entry = pickupWeapons[next].Get();
        if (entry == nullptr) continue;
        entry->pickupEntity.Reset();
        entry->Object().SetActive(false);
    }
}

void UIGameplay::UpdateAttributeOffers(CharacterEntity& character) {
    UIRandomAttributes* cards = uiRandomAttributes.Get();
    const BaseNetworkGameManager* manager = character.Manager();
    const bool ended = manager != nullptr && manager->IsMatchEnded();
    const bool offered =
        character.statPoint.Get() > 0 && canRandomAttributes && !character.IsDead() && !ended;
    // Cards are dealt only on the change from not offered to offered; dealing on every frame would
    // reshuffle them under the player's cursor.
    if (offered && !attributesOffered && cards != nullptr) {
        cards->SetUiGameplay(this);
        cards->Random();
    }
    attributesOffered = offered;
    hud::SetActive(randomAttributesContainer, offered);
}

}  // namespace arena
