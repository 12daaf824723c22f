#pragma once
// UIPickupWeapon: a button offering a weapon pickup within reach: the weapon and the ammunition
// that comes with it; a click asks the server to take it.

#include "engine/scene/ref.h"
#include "src/ui/ui_weapon_select_entry.h"

namespace arena {

class PickupEntity;

class UIPickupWeapon : public UIWeaponSelectEntry {
    ARENA_OBJECT(UIPickupWeapon, UIWeaponSelectEntry)
public:
    Ref<Text> ammoAmount;
    Ref<PickupEntity> pickupEntity;  ///< the pickup offered; none: the button is hidden

    static void Describe(Fields<UIPickupWeapon>& f);

    /// The local character's CmdPickup with the pickup's NetId; nothing without a pickup.
    void OnClickSelectWeapon() override;

protected:
    void OnFrame() override;
};

}  // namespace arena
