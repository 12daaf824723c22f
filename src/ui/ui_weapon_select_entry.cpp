/*
 * Displays one weapon and passes clicks on to the list that owns it. SetWeaponData just stores a
 * pointer; OnFrame notices that it changed and has UpdateData refill the texts and textures, so
 * the new look appears with the entry's next frame.
 */
#include "src/ui/ui_weapon_select_entry.h"

#include "engine/reflect/data_asset_fields.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "src/data/weapon_data.h"
#include "src/ui/ui_weapon_select_list.h"

namespace arena {

void UIWeaponSelectEntry::Describe(Fields<UIWeaponSelectEntry>& f) {
    f("textTitle", &UIWeaponSelectEntry::textTitle);
    f("textDescription", &UIWeaponSelectEntry::textDescription);
    f("textPrice", &UIWeaponSelectEntry::textPrice);
    f("iconImage", &UIWeaponSelectEntry::iconImage);
    f("previewImage", &UIWeaponSelectEntry::previewImage);
    f("background", &UIWeaponSelectEntry::background);
    f("weaponData", &UIWeaponSelectEntry::weaponData);
    f("indexInAvailableList", &UIWeaponSelectEntry::indexInAvailableList);
    f("list", &UIWeaponSelectEntry::list);
}

ARENA_REGISTER(UIWeaponSelectEntry)

ARENA_CALLS(UIWeaponSelectEntry) {
    calls("OnClickSelectWeapon", &UIWeaponSelectEntry::OnClickSelectWeapon);
}

void UIWeaponSelectEntry::OnFrame() {
    // Compares pointers, not contents: a change inside the same weapon asset needs a direct
    // UpdateData call. Both pointers start null, so an entry never given a weapon keeps its
    // authored texts.
    if (weaponData == dirtyWeaponData) return;
    dirtyWeaponData = weaponData;
    UpdateData();
}

void UIWeaponSelectEntry::UpdateData() {
    const WeaponData* w = weaponData;
    if (Text* t = textTitle.Get()) t->SetText(w ? w->GetTitle() : "");
    if (Text* t = textDescription.Get()) t->SetText(w ? w->GetDescription() : "");
    if (Text* t = textPrice.Get()) t->SetText(w ? w->GetPriceText() : "");
    if (RawImage* i = iconImage.Get()) i->SetTexturePath(w ? w->iconTexture : AssetPath{});
    if (RawImage* i = previewImage.Get()) i->SetTexturePath(w ? w->previewTexture : AssetPath{});
}

void UIWeaponSelectEntry::OnClickSelectWeapon() {
    UIWeaponSelectList* owner = list.Get();
    if (!owner) return;
    // The order matters: the first call repaints the entries by state, which takes the highlight
    // off the old selection, and the second highlights this one. Swapped, the new highlight would
    // be painted over.
    owner->UpdateSelectColorList();
    owner->UpdateSelectedItem(this);
}

}  // namespace arena
