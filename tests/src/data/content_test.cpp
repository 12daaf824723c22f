// The shipped economy and item content loads cleanly and works through the real manager.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/assets/asset_database.h"
#include "src/data/bot_preset_list.h"
#include "src/data/character_attributes.h"
#include "src/data/character_data.h"
#include "src/data/head_data.h"
#include "src/data/in_game_package_data.h"
#include "src/data/player_save.h"
#include "src/data/weapon_data.h"
#include "tests/src/data/data_fixture.h"

namespace arena {
namespace {

/// The files of this library's content; the rest of assets/ belongs to subsystems whose types are
/// not linked into this test (arena-assets check covers everything).
bool IsOurs(const std::string& error) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // an error beginning "data/shop/" counts, while one that mentions that path later in its text
    // does not.
    for (const char* prefix :
         {"data/items/", "data/shop/", "data/bots/", "data/attributes/", "templates/Monetization.json"})
        if (error.rfind(prefix, 0) == 0) return true;
    return false;
}

class ContentTest : public testing::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        (void)db.Load(testing::SourceDir() / "assets");
        // The result of Load is dropped because errors in other subsystems' files are expected
        // here. ADD_FAILURE does not stop the loop, so one run lists every broken file of ours.
        for (const std::string& e : db.Errors())
            if (IsOurs(e)) ADD_FAILURE() << e;
    }
    AssetDatabase db;
};

TEST_F(ContentTest, CatalogHasTheShippedItemsAndEveryPriceIsPayable) {
    // Brings up the manager whose currency list the price checks below consult.
    World::Get().Clone(*db.FindTemplate("Monetization"));
    EXPECT_EQ(db.FindAll<CharacterData>().size(), 4u);
    EXPECT_EQ(db.FindAll<HeadData>().size(), 4u);
    EXPECT_EQ(db.FindAll<CharacterAttributes>().size(), 6u);
    const auto weapons = db.FindAll<WeaponData>();
    ASSERT_EQ(weapons.size(), 9u);
    std::map<int32_t, int> perPosition;
    for (WeaponData* w : weapons) {
        ++perPosition[w->equipPosition];
        w->SetupAnimations();
        EXPECT_TRUE(w->GetRandomAttackAnimation()) << w->GetId();
        EXPECT_TRUE(w->unlimitAmmo || w->maxAmmo > 0) << w->GetId();
    }
    // The whole map is compared, so a weapon moved to position 3 fails here even though the total
    // is still nine.
    EXPECT_EQ(perPosition, (std::map<int32_t, int>{{0, 3}, {1, 3}, {2, 3}}));

    for (InGameProductData* p : db.FindAll<InGameProductData>()) {
        EXPECT_NE(p->GetPriceText(), "N/A") << p->GetId();
        for (const auto& [currency, amount] : p->Prices())
            EXPECT_TRUE(MonetizationManager::Currencies().Contains(currency))
                << p->GetId() << " " << currency;
        // Packages are products too but not items; the cast gives null for them and skips the lock
        // rule. For items, locked and priced must agree: price 0 means unlocked from the start,
        // any positive price means locked.
        if (auto* item = dynamic_cast<ItemData*>(p)) {
            EXPECT_EQ(item->isLock, item->price.amount > 0) << p->GetId();
        }
    }
}

TEST_F(ContentTest, BotPresetsPointIntoTheCatalog) {
    const auto lists = db.FindAll<BotPresetList>();
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(lists[0]->bots.size(), 8u);
    std::vector<const WeaponData*> weapons;
    // Copied one by one because a vector of WeaponData* does not convert to a vector of const
    // WeaponData*.
    for (WeaponData* w : db.FindAll<WeaponData>()) weapons.push_back(w);
    std::set<std::string> names;
    for (const BotData& bot : lists[0]->bots) {
        names.insert(bot.name);
        // The bounds are the catalog sizes asserted in the test above (4 heads, 4 characters, 9
        // weapons), so the highest valid indexes are 3, 3 and 8. Shipping another item means
        // updating both tests.
        EXPECT_LT(bot.headDataIndex, 4) << bot.name;  // negative: random on purpose
        EXPECT_LT(bot.characterDataIndex, 4) << bot.name;
        for (int32_t i : bot.weaponDataIndexes) EXPECT_LT(i, 9) << bot.name;
        EXPECT_FALSE(bot.GetSelectWeapons(weapons).empty()) << bot.name;
    }
    // The set drops duplicates, so eight entries from eight bots prove that no name repeats.
    EXPECT_EQ(names.size(), 8u);
}

TEST_F(ContentTest, TheManagerTemplateStoresEncryptedAndSellsNestedPackages) {
    SceneObject* object = World::Get().Clone(*db.FindTemplate("Monetization"));
    EXPECT_EQ(MonetizationManager::Singleton()->Object().Name(), object->Name());
    auto* save = dynamic_cast<AesKeyValueMonetizationSave*>(MonetizationManager::Save());
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(&save->Object(), object);
    // AES accepts keys of 16, 24 or 32 bytes only (AES-128, AES-192 and AES-256).
    EXPECT_TRUE(save->salt.size() == 16 || save->salt.size() == 24 || save->salt.size() == 32);
    EXPECT_EQ(PlayerSave::GetMoney(), 500);

    auto* veteran = db.Find<InGamePackageData>("VeteranPack");
    ASSERT_NE(veteran, nullptr);
    PlayerSave::SetMoney(4000);
    Save().SetCurrency("GEM", 20);
    // Optional, so a callback that never ran differs from one that reported false. It is read
    // right after Buy with no frame stepped, so the purchase must finish within the call.
    std::optional<bool> success;
    veteran->Buy("COIN", [&](bool ok, const std::string&) { success = ok; });
    EXPECT_EQ(success, true);
    // Order counts: the bought pack comes first, then the nested pack, then the single items.
    EXPECT_EQ(Save().GetPurchasedItems().itemNames,
              (std::vector<std::string>{"VeteranPack", "StarterPack", "Shotgun", "HeadCap", "BodyHeavy",
                                        "Katana"}));
    EXPECT_EQ(PlayerSave::GetMoney(), 500);  // all charged, then the pack's coins granted
    // Gems fall by a net 15 (20 to 5) although COIN is the currency passed to Buy.
    EXPECT_EQ(Save().GetCurrency("GEM"), 5);
    EXPECT_TRUE(db.Find<WeaponData>("Shotgun")->IsUnlock());
    // The two stores use different key prefixes, so the first key present and the second absent
    // shows that the balance went through the AES store.
    EXPECT_TRUE(Prefs().HasKey("AesSaveCurrency_COIN"));
    EXPECT_FALSE(Prefs().HasKey("SaveCurrency_COIN"));
}

}  // namespace
}  // namespace arena
