#pragma once
// UIWeaponSelectList: the weapons of one equip position, coloured by state (grey by default,
// red when not bought, green when in the loadout, blue for the highlighted one), with a detail
// panel whose button selects an unlocked weapon into the profile's loadout or buys a locked one.
// In a match the same list can also push the new loadout into the local character.

#include <string>
#include <vector>

#include "engine/base/color.h"
#include "engine/base/event.h"
#include "engine/scene/ref.h"
#include "engine/scene/template_ref.h"
#include "engine/ui/ui_call.h"
#include "src/data/ordered_map.h"
#include "src/ui/ui_base.h"

namespace arena {

class Button;
class RawImage;
class Text;
class Transform;
class WeaponData;
class UIWeaponSelectEntry;

class UIWeaponSelectList : public UIBase, public UiCallSource {
    ARENA_OBJECT(UIWeaponSelectList, UIBase)
public:
    Event<> onPurchaseSuccess;
    Event<> onPurchaseFail;
    Event<> onPurchaseNotEnoughEvent;
    std::vector<UiCall> onPurchaseSuccessCalls;
    std::vector<UiCall> onPurchaseFailCalls;
    std::vector<UiCall> onPurchaseNotEnoughCalls;

    Ref<Text> textName;
    Ref<Text> textDescription;
    Ref<Text> textButton;
    Ref<RawImage> icon;
    Ref<Button> button;
    std::string messageWeaponBuy = "Buy";
    std::string messageWeaponSelected = "Selected";
    std::string messageWeaponSelectable = "Select";
    int equipPosition = 0;
    TemplateRef<SceneObject> entryTemplate;  ///< an object with a UIWeaponSelectEntry
    Ref<Transform> container;
    Color colorGray = {30 / 255.f, 30 / 255.f, 30 / 255.f, 128 / 255.f};
    Color colorBlue = {0, 163 / 255.f, 1, 128 / 255.f};
    Color colorGreen = {74 / 255.f, 1, 131 / 255.f, 128 / 255.f};
    Color colorRed = {1, 75 / 255.f, 75 / 255.f, 128 / 255.f};

    using UIBase::Show;
    void Show() override;
    void SetEquipPosition(int position);
    void SetupList();
    void UpdateSelectColorList();
    void UpdateSelectedItem(UIWeaponSelectEntry* entry);
    void AddWeapon(int indexInAvailableList, WeaponData* weapon);
    bool RemoveWeapon(const std::string& id);
    void ClearWeapons();
    void OnClickButtonSelectWeapon();
    void OnClickButtonSelectedWeaponInOnline();
    void BuyResult(bool success, const std::string& errorMessage);

    /// The entries by weapon id, in the order added.
    const OrderedMap<std::string, Ref<UIWeaponSelectEntry>>& Entries() const { return entries; }
    UIWeaponSelectEntry* SelectedEntry() const { return selectedWeaponEntry.Get(); }

    void ListCalls(std::vector<std::pair<std::string, const std::vector<UiCall>*>>& out) const override;
    static void Describe(Fields<UIWeaponSelectList>& f);

private:
    /// Selects the highlighted, unlocked weapon into the profile's loadout; false for a locked one.
    bool SelectIntoLoadout();
    void Buy();
    static void Raise(Event<>& event, const std::vector<UiCall>& calls, const UIWeaponSelectList& self);

    Ref<UIWeaponSelectEntry> selectedWeaponEntry;
    WeaponData* selectedWeaponData = nullptr;
    OrderedMap<std::string, Ref<UIWeaponSelectEntry>> entries;
};

/// Whether `weaponId` is the weapon at any position of the profile's loadout.
bool IsInLoadout(const std::string& weaponId);

}  // namespace arena
