// The shop, the currency widgets and the watch-ads button from their shipped templates, driven by
// pointer events on a 1280 x 720 screen, over a store in a fresh folder with COIN and GEM.

#include <gtest/gtest.h>

#include "engine/assets/asset_database.h"
#include "engine/base/log.h"
#include "engine/storage/prefs_store.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "src/data/base_product_data.h"
#include "src/data/in_game_product_data.h"
#include "src/data/key_value_monetization_save.h"
#include "src/rewards/local_test_ad_service.h"
#include "src/shop/ui_in_game_currency.h"
#include "src/shop/ui_in_game_product_data.h"
#include "src/shop/ui_product_list.h"
#include "src/shop/ui_saved_in_game_currency.h"
#include "src/shop/ui_watch_ads_button.h"
#include "src/ui/ui_base.h"
#include "src/ui/ui_message_dialog.h"
#include "tests/src/rewards/rewards_fixture.h"
#include "tests/support/screen_pointer.h"

namespace arena::testing {
namespace {

class ShopScreens : public RewardsTest {
protected:
    void SetUp() override {
        RewardsTest::SetUp();
        Canvas::SetScreenSize({1280, 720});
        ASSERT_TRUE(db.Load(SourceDir() / "assets"));
    }
    void TearDown() override {
        db.Reset();
        RewardsTest::TearDown();
    }
    /// A clone of the template, shown through its UIBase as the menu does.
    SceneObject* Open(const char* name) {
        SceneObject* t = db.FindTemplate(name);
        SceneObject* o = t ? World::Get().Clone(*t) : nullptr;
        if (o) o->GetComponent<UIBase>()->Show();
        ScreenStep();
        return o;
    }
    static std::string TextOf(const SceneComponent& c, const char* name) {
        return Part<Text>(c, name)->GetText();
    }

    AssetDatabase db;
};

class Shop : public ShopScreens {
protected:
    void SetUp() override {
        ShopScreens::SetUp();
        CreateManager(Ads::None);
        SceneObject* o = Open("UIShop");
        ASSERT_NE(o, nullptr);
        root = o->GetComponent<UIBase>();
        list = Part<UIProductList>(*root, "shopPanel");
        ASSERT_NE(list, nullptr);
        list->onPurchaseSuccess.Add(o->Life(), [this] { ++bought; });
        list->onPurchaseFail.Add(o->Life(), [this](const std::string& m) { failures.push_back(m); });
    }
    UIInGameProductData* Entry(const char* id) {
        const Ref<UIProductData>* e = list->UIs().Find(std::string(id));
        return e ? dynamic_cast<UIInGameProductData*>(e->Get()) : nullptr;
    }
    Button* BuyWith(const char* id, const char* currency) {
        return Part<Button>(*Entry(id), std::string("buy") + currency);
    }
    std::string CaptionOf(const char* id, const char* currency) {
        return TextOf(*Entry(id), (std::string("buy") + currency + "Text").c_str());
    }

    UIBase* root = nullptr;
    UIProductList* list = nullptr;
    int bought = 0;
    std::vector<std::string> failures;
};

TEST_F(Shop, ListsEachProductOnceWithAPricePerCurrencyAndSaysWhyAButtonIsOff) {
    ASSERT_EQ(list->UIs().Size(), 4u);
    EXPECT_EQ(list->container->ChildCount(), 4);
    list->AddProduct(Entry("GemPouch")->productData);
    EXPECT_EQ(list->UIs().Size(), 4u) << "a product already listed is not listed again";

    UIInGameProductData* frame = Entry("ProfileFrameGold");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(TextOf(*frame, "productTitle"), "Gold Frame");
    EXPECT_EQ(TextOf(*frame, "priceCOIN"), "5,000$");
    EXPECT_EQ(TextOf(*frame, "priceGEM"), "50G");
    EXPECT_FALSE(BuyWith("ProfileFrameGold", "COIN")->Interactable());
    EXPECT_EQ(CaptionOf("ProfileFrameGold", "COIN"), "Not enough");

    EXPECT_EQ(TextOf(*Entry("GemPouch"), "priceGEM"), "N/A");
    EXPECT_EQ(CaptionOf("GemPouch", "GEM"), "-") << "not sold for gems";
}

TEST_F(Shop, BuyingWithTooLittleChargesNothingAndWithEnoughChargesRecordsAndPersists) {
    Save().AddCurrency("COIN", 4999);
    root->Hide();
    root->Show();  // balances changed while it was hidden
    ClickOn(*BuyWith("ProfileFrameGold", "COIN"));
    EXPECT_EQ(Coins(), 4999) << "a disabled button does nothing";
    Entry("ProfileFrameGold")->OnClickBuy("COIN");
    EXPECT_EQ(failures, (std::vector<std::string>{InGameProductData::CannotBuyMessage}));
    EXPECT_EQ(Coins(), 4999);
    auto* message = Part<UIMessageDialog>(*root, "shopMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->IsVisible());
    EXPECT_EQ(TextOf(*root, "shopMessageText"), "Cannot buy item.");
    ClickOn(*Part<Button>(*root, "shopMessageOk"));

    EXPECT_TRUE(BuyWith("StarterPack", "COIN")->Interactable()) << "refreshed when shown again";
    Save().AddCurrency("COIN", 1001);
    list->UpdateBuyButtonsInteractable();
    ClickOn(*BuyWith("ProfileFrameGold", "COIN"));
    EXPECT_EQ(bought, 1);
    EXPECT_EQ(Coins(), 1000);
    EXPECT_EQ(TextOf(*root, "shopMessageText"), "Bought. Enjoy!");
    EXPECT_FALSE(BuyWith("ProfileFrameGold", "COIN")->Interactable());
    EXPECT_FALSE(BuyWith("ProfileFrameGold", "GEM")->Interactable()) << "every button of a product sold once";
    EXPECT_EQ(CaptionOf("ProfileFrameGold", "COIN"), "Owned");
    EXPECT_FALSE(BuyWith("StarterPack", "COIN")->Interactable())
        << "the other products' buttons follow the balance";
    EXPECT_EQ(CaptionOf("StarterPack", "COIN"), "Not enough");

    // Read back through a fresh store on the same file.
    PrefsStore::ResetDefaultForTests();
    const auto* fresh = SceneObject::Create("fresh")->AddComponent<KeyValueMonetizationSave>();
    EXPECT_EQ(fresh->GetCurrency("COIN"), 1000);
    EXPECT_TRUE(fresh->GetPurchasedItems().Contains("ProfileFrameGold"));
}

TEST_F(ShopScreens, CreatingAListClearsTheContainerButKeepsAndLinksTheEntriesPlacedByHand) {
    CreateManager(Ads::None);
    SceneObject* o = SceneObject::Create("list");
    o->SetActive(false);
    auto* list = o->AddComponent<UIProductList>();
    list->container.Reset(&SceneObject::Create("container", &o->GetTransform())->GetTransform());
    SceneObject::Create("leftover", list->container.Get());
    auto* placed = SceneObject::Create("placed", list->container.Get())->AddComponent<UIProductData>();
    placed->productData = db.Find<InGameProductData>("GemPouch");
    auto* empty = SceneObject::Create("empty", list->container.Get())->AddComponent<UIProductData>();
    list->uiProducts = {Ref<UIProductData>(placed), Ref<UIProductData>(empty)};
    LogCapture log;
    o->SetActive(true);
    ScreenStep();
    EXPECT_EQ(list->container->ChildCount(), 2) << "the leftover went, both placed entries stayed";
    EXPECT_EQ(list->UIs().Size(), 1u);
    EXPECT_EQ(placed->list.Get(), list);
    EXPECT_EQ(empty->list.Get(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[UI Product List] Some ui's product data is empty"));
}

class CurrencyWidgets : public ShopScreens {};

TEST_F(CurrencyWidgets, ShowTheAmountWithNameAndSymbolOrNAForAnUnknownCurrency) {
    CreateManager(Ads::None);
    MonetizationManager::Currencies().Set("COIN", InGameCurrencySetting{"COIN", 0, "Coins", "C"});
    auto* widget = SceneObject::Create("widget")->AddComponent<UIInGameCurrency>();
    struct Case {
        const char* id;
        int amount;
        const char* format;
        const char* shown;
    };
    for (const Case& c :
         {Case{"COIN", 1500, "{1} {0} {2}", "Coins 1,500 C"}, Case{"COIN", -2, "{0}{2}", "-2C"},
          Case{"RUBY", 5, "{1} {0} {2}", "N/A"}, Case{"COIN", 7, "{3}", "Coins 7 C"}}) {
        widget->currency = {c.id, c.amount};
        widget->displayFormat = c.format;
        EXPECT_EQ(widget->CurrencyText(), c.shown) << c.id << " " << c.format;
    }
}

TEST_F(CurrencyWidgets, TheCurrencyBarFollowsTheStoredBalance) {
    CreateManager(Ads::None);
    SceneObject* bar = Open("UICurrencies");
    ASSERT_NE(bar, nullptr);
    const SceneComponent& root = *bar->GetComponent<UIBase>();
    ScreenStep();
    EXPECT_EQ(TextOf(root, "currencyCoinsText"), "Coin 0 $");
    Save().AddCurrency("COIN", 1234);
    ScreenStep();
    ScreenStep();
    EXPECT_EQ(TextOf(root, "currencyCoinsText"), "Coin 1,234 $");
    EXPECT_EQ(TextOf(root, "currencyGemsText"), "Gem 0 G");
}

class WatchAds : public ShopScreens {
protected:
    SceneObject* OpenWith(Ads ads) {
        CreateManager(ads, {AdsReward{{{"COIN", 100}}, {}, 1}});
        SceneObject* o = Open("UIWatchAdsButton");
        ScreenStep();
        return o;
    }
    static const UIBase& Root(const SceneObject& o) { return *o.GetComponent<UIBase>(); }
    static UIWatchAdsButton* ButtonOf(const SceneObject& o) {
        return Part<UIWatchAdsButton>(Root(o), "watchAds");
    }
    static bool VideoShown(const SceneObject& o) {
        return Part<RectTransform>(Root(o), "adVideo")->Object().ActiveSelf();
    }
};

TEST_F(WatchAds, WithoutAnAdServiceTheButtonIsNeverInteractableAndSaysWhy) {
    SceneObject* o = OpenWith(Ads::NoService);
    ASSERT_NE(o, nullptr);
    UIWatchAdsButton* button = ButtonOf(*o);
    EXPECT_FALSE(button->button->Interactable());
    EXPECT_EQ(TextOf(Root(*o), "watchAdsStatus"), "No ad available right now");
    ClickOn(*button);
    EXPECT_EQ(Coins(), 0);
    EXPECT_FALSE(VideoShown(*o));
}

TEST_F(WatchAds, AFinishedVideoGrantsTheRewardAndOneClosedEarlyGrantsNothing) {
    SceneObject* o = OpenWith(Ads::LocalTest);
    ASSERT_NE(o, nullptr);
    UIWatchAdsButton* button = ButtonOf(*o);
    std::vector<MonetizationManager::RemakeShowResult> results;
    button->onShowAdResult.Add(o->Life(),
                               [&](MonetizationManager::RemakeShowResult r) { results.push_back(r); });
    ASSERT_TRUE(button->button->Interactable());

    ClickOn(*button);
    EXPECT_TRUE(VideoShown(*o));
    EXPECT_FALSE(button->button->Interactable()) << "one video at a time";
    EXPECT_EQ(TextOf(Root(*o), "adCountdown"), "Ends in 1 s");
    RunFor(1.2f);
    EXPECT_FALSE(VideoShown(*o));
    EXPECT_EQ(Coins(), 100);
    EXPECT_EQ(TextOf(Root(*o), "watchAdsStatus"), "Reward received");

    ClickOn(*button);
    ASSERT_TRUE(VideoShown(*o));
    ClickOn(*Part<Button>(Root(*o), "adClose"));
    EXPECT_FALSE(VideoShown(*o));
    RunFor(1.2f);
    EXPECT_EQ(Coins(), 100) << "closed early: skipped, no reward";
    EXPECT_EQ(TextOf(Root(*o), "watchAdsStatus"), "Closed early: no reward");
    EXPECT_EQ(results, (std::vector<MonetizationManager::RemakeShowResult>{
                           MonetizationManager::RemakeShowResult::Finished,
                           MonetizationManager::RemakeShowResult::Skipped}));
}

}  // namespace
}  // namespace arena::testing
