// The loadout list over a small catalog and a store with coins: colours by state, the detail
// button's text, selecting into the profile, buying with too little and with enough.

#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "src/catalog/game_instance.h"
#include "src/data/player_save.h"
#include "src/data/weapon_data.h"
#include "src/ui/ui_weapon_select_entry.h"
#include "src/ui/ui_weapon_select_list.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/src/rewards/rewards_fixture.h"

namespace arena::testing {
namespace {

class WeaponSelectList : public RewardsTest {
protected:
    void SetUp() override {
        RewardsTest::SetUp();
        CreateManager(Ads::None);
        rifle = Weapon("Rifle", 0, false, 0);
        shotgun = Weapon("Shotgun", 0, true, 300);
        pistol = Weapon("Pistol", 1, false, 0);
        SceneObject* catalogObject = SceneObject::Create("catalog");
        catalogObject->SetActive(false);
        auto* catalog = catalogObject->AddComponent<GameInstance>();
        catalog->primaryWeapons = {rifle, shotgun};
        catalog->secondaryWeapons = {pistol};
        catalogObject->SetActive(true);
        Save().AddPurchasedItem("Rifle");

        SceneObject* entryTemplate = SceneObject::Create("entry");
        entryTemplate->SetActive(false);
        auto* entry = entryTemplate->AddComponent<UIWeaponSelectEntry>();
        entry->background.Reset(entryTemplate->AddComponent<Image>());
        entry->textTitle.Reset(
            SceneObject::Create("title", &entryTemplate->GetTransform())->AddComponent<Text>());

        SceneObject* o = SceneObject::Create("list");
        o->SetActive(false);
        list = o->AddComponent<UIWeaponSelectList>();
        list->entryTemplate = TemplateRef<SceneObject>(entryTemplate, "entry");
        list->container.Reset(&SceneObject::Create("container", &o->GetTransform())->GetTransform());
        list->button.Reset(o->AddComponent<Button>());
        list->textButton.Reset(SceneObject::Create("caption", &o->GetTransform())->AddComponent<Text>());
        list->textName.Reset(SceneObject::Create("name", &o->GetTransform())->AddComponent<Text>());
        list->onPurchaseNotEnoughEvent.Add(o->Life(), [this] { ++notEnough; });
        list->onPurchaseSuccess.Add(o->Life(), [this] { ++bought; });
        o->SetActive(true);
        list->Show();
    }

    WeaponData* Weapon(const char* id, int position, bool locked, int price) {
        auto w = std::make_unique<WeaponData>();
        w->SetName(id);
        w->title = id;
        w->equipPosition = position;
        w->isLock = locked;
        w->price = {"COIN", price};
        weapons.push_back(std::move(w));
        return weapons.back().get();
    }
    UIWeaponSelectEntry* EntryOf(const char* id) { return list->Entries().Find(std::string(id))->Get(); }
    Color Background(const char* id) { return EntryOf(id)->background->GetColor(); }
    std::string Caption() { return list->textButton->GetText(); }

    std::vector<std::unique_ptr<WeaponData>> weapons;
    WeaponData* rifle = nullptr;
    WeaponData* shotgun = nullptr;
    WeaponData* pistol = nullptr;
    UIWeaponSelectList* list = nullptr;
    int notEnough = 0;
    int bought = 0;
};

TEST_F(WeaponSelectList, ListsOnePositionColouredByStateWithTheLoadoutsWeaponSelected) {
    PlayerSave::SetWeapons({{0, 0}});
    list->SetEquipPosition(0);
    ASSERT_EQ(list->Entries().Size(), 2u) << "the pistol is another position's";
    EXPECT_EQ(list->SelectedEntry(), EntryOf("Rifle")) << "the first entry is highlighted";
    EXPECT_EQ(Background("Rifle"), list->colorBlue);
    EXPECT_EQ(Background("Shotgun"), list->colorRed) << "not bought";
    EXPECT_EQ(Caption(), "Selected");
    EXPECT_FALSE(list->button->Interactable());

    EntryOf("Shotgun")->OnClickSelectWeapon();
    EXPECT_EQ(Background("Rifle"), list->colorGreen) << "in the loadout";
    EXPECT_EQ(Background("Shotgun"), list->colorBlue);
    EXPECT_EQ(Caption(), "Buy");
    EXPECT_TRUE(list->button->Interactable());
    EXPECT_EQ(list->textName->GetText(), "Shotgun");
}

TEST_F(WeaponSelectList, BuyingWithTooLittleChargesNothingAndWithEnoughUnlocksThenSelects) {
    list->SetEquipPosition(0);
    EntryOf("Shotgun")->OnClickSelectWeapon();
    Save().AddCurrency("COIN", 299);
    list->OnClickButtonSelectWeapon();
    EXPECT_EQ(notEnough, 1);
    EXPECT_EQ(Coins(), 299);
    EXPECT_FALSE(shotgun->IsBought());

    Save().AddCurrency("COIN", 1);
    list->OnClickButtonSelectWeapon();
    EXPECT_EQ(bought, 1);
    EXPECT_EQ(Coins(), 0);
    EXPECT_TRUE(shotgun->IsBought());
    EXPECT_EQ(Caption(), "Select") << "unlocked now, not yet in the loadout";

    list->OnClickButtonSelectWeapon();
    EXPECT_EQ(PlayerSave::GetWeapons().Find(0) ? *PlayerSave::GetWeapons().Find(0) : -1, 1)
        << "position 0 holds available weapon 1";
    EXPECT_EQ(Caption(), "Selected");
    EXPECT_EQ(Coins(), 0) << "selecting costs nothing";
}

TEST_F(WeaponSelectList, RemoveAndClearDestroyTheEntries) {
    list->SetEquipPosition(0);
    EXPECT_FALSE(list->RemoveWeapon(""));
    EXPECT_FALSE(list->RemoveWeapon("Pistol"));
    SceneObject* shotgunEntry = &EntryOf("Shotgun")->Object();
    EXPECT_TRUE(list->RemoveWeapon("Shotgun"));
    EXPECT_TRUE(shotgunEntry->IsDestroying());
    list->SetEquipPosition(1);
    EXPECT_EQ(list->Entries().Size(), 1u);
    EXPECT_EQ(list->Entries().At(0).first, "Pistol");
}

}  // namespace
}  // namespace arena::testing
