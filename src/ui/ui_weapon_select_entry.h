#pragma once
// UIWeaponSelectEntry: one weapon of a loadout list (title, description, price, icon, preview,
// a background coloured by its state). The match screen's weapon-slot and pickup buttons are
// entries too; there a click changes or picks up a weapon instead of selecting it.

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class Text;
class RawImage;
class Image;
class WeaponData;
class UIWeaponSelectList;

class UIWeaponSelectEntry : public SceneComponent {
    ARENA_OBJECT(UIWeaponSelectEntry, SceneComponent)
public:
    Ref<Text> textTitle;
    Ref<Text> textDescription;
    Ref<Text> textPrice;
    Ref<RawImage> iconImage;
    Ref<RawImage> previewImage;
    Ref<Image> background;
    int indexInAvailableList = 0;  ///< index into the catalog's available weapons (a slot, in a match)
    Ref<UIWeaponSelectList> list;  ///< the owning list; none for the match screen's entries

    WeaponData* GetWeaponData() const { return weaponData; }
    void SetWeaponData(WeaponData* w) { weaponData = w; }

    /// Shows the weapon's texts and textures, or empties them without a weapon.
    virtual void UpdateData();
    /// In a list: refreshes the list's colours and highlights this entry.
    virtual void OnClickSelectWeapon();

    static void Describe(Fields<UIWeaponSelectEntry>& f);

protected:
    /// Shows a changed weapon; derived entries run this first.
    void OnFrame() override;

private:
    // Data assets outlive every screen (the catalog holds them for the process).
    WeaponData* weaponData = nullptr;
    WeaponData* dirtyWeaponData = nullptr;
};

}  // namespace arena
