#pragma once
// UIEquippedWeapon: a weapon slot button of the HUD: the slot's weapon, its clip and reserve
// ammunition (none for a weapon without ammunition), and a click that switches to the slot.

#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"
#include "src/combat/equipped_weapon.h"
#include "src/ui/ui_weapon_select_entry.h"

namespace arena {

class Image;

class UIEquippedWeapon : public UIWeaponSelectEntry {
    ARENA_OBJECT(UIEquippedWeapon, UIWeaponSelectEntry)
public:
    Ref<SceneObject> ammoAmountContainer;
    Ref<Text> currentAmmo;
    Ref<Text> currentReserveAmmo;
    Ref<SceneObject> selectedSign;  ///< shown while this is the held slot (may be empty)
    Ref<Image> fillReload;          ///< the held slot's reload progress (may be empty)
    EquippedWeapon equippedWeapon;  ///< a copy of the slot shown; indexInAvailableList is the slot

    static void Describe(Fields<UIEquippedWeapon>& f);

    /// The local character's CmdChangeWeapon to this slot.
    void OnClickSelectWeapon() override;

protected:
    void OnFrame() override;
};

}  // namespace arena
