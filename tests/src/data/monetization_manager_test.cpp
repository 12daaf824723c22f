// The economy manager: first instance wins, the currency registry, store resolution, the ad side
// and the profile's money view.

#include <gtest/gtest.h>

#include "engine/base/log.h"
#include "src/data/player_save.h"
#include "tests/src/data/data_fixture.h"

namespace arena {
namespace {

using testing::DataTest;
using Result = MonetizationManager::RemakeShowResult;

// Checks which manager and which store the static accessors return, and where ad calls end up.
// Managers are built through the fixture or by hand on a scene object, and the tests then compare
// Singleton, Save and Currencies with the components on that object. Ad calls pass from the
// manager to an ad component on the same object, played here by a fake that records what it
// receives. The last test reads and sets money through the player profile with and without a
// manager.
TEST_F(DataTest, FirstManagerWinsSurvivesSceneLoadsAndFillsTheRegistry) {
    EXPECT_EQ(MonetizationManager::Singleton(), nullptr);
    EXPECT_EQ(MonetizationManager::Save(), nullptr);
    MonetizationManager* first =
        CreateManager({{"COIN", 1, "Coin", "$"}, {"GEM", 0, "Gem", "G"}, {"COIN", 5, "", "c"}});
    EXPECT_EQ(MonetizationManager::Singleton(), first);
    EXPECT_TRUE(first->Object().SurvivesSceneLoads());
    auto& registry = MonetizationManager::Currencies();
    ASSERT_EQ(registry.Size(), 2u);
    EXPECT_EQ(registry.At(0).first, "COIN");
    EXPECT_EQ(registry.At(0).second.startAmount, 5);  // the later duplicate replaced it in place

    MonetizationManager* second = CreateManager({{"GOLD", 9, "Gold", "g"}});
    // The second manager is gone after one frame, so its pointer must not be used past this point.
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_EQ(MonetizationManager::Singleton(), first);
    EXPECT_FALSE(registry.Contains("GOLD"));
    EXPECT_EQ(World::Get().FindAllOfType<MonetizationManager>().size(), 1u);
    (void)second;
}

TEST_F(DataTest, SaveIsTheAuthoredStoreElseTheFirstOnTheObjectElseANewPlainOne) {
    MonetizationManager* manager = CreateManager<AesKeyValueMonetizationSave>();
    // Added after the encrypted store, so the encrypted one is found first until a store is
    // assigned explicitly.
    auto* plain = manager->Object().AddComponent<KeyValueMonetizationSave>();
    EXPECT_NE(dynamic_cast<AesKeyValueMonetizationSave*>(MonetizationManager::Save()), nullptr);

    manager->save = plain;
    EXPECT_EQ(MonetizationManager::Save(), plain);

    // Starts over with a new engine state; the pointers taken above are dead, which is why manager
    // is assigned again.
    testing::ResetEngine();
    manager = CreateManager();
    BaseMonetizationSave* made = MonetizationManager::Save();
    ASSERT_NE(dynamic_cast<KeyValueMonetizationSave*>(made), nullptr);
    EXPECT_EQ(&made->Object(), &manager->Object());
    // The store made on demand is kept, so a second call does not add another component.
    EXPECT_EQ(MonetizationManager::Save(), made);
}

TEST_F(DataTest, WithoutAnAdSideNoAdIsEverReady) {
    MonetizationManager* manager = CreateManager();
    EXPECT_FALSE(manager->IsAdsReady("rewardedVideo"));
    std::vector<Result> results;
    LogCapture log;
    manager->ShowAd("respawn", [&](Result r) { results.push_back(r); });
    manager->ShowRewardedAd([&](Result r) { results.push_back(r); });
    manager->ShowAd("respawn", nullptr);
    EXPECT_EQ(results, (std::vector<Result>{Result::NotReady, Result::NotReady}));
    // Three calls give three warnings but two results: the call with a null handler still warns.
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);
}

class FakeAds : public MonetizationAdsBase {
public:
    // Static state outlives a single test, so the test that uses it resets the counter first.
    static inline int initialized = 0;
    static inline std::string lastPlacement;
    void InitializeAds(MonetizationManager& manager) override {
        ++initialized;
        lastPlacement = manager.rewardVideoPlacement;
    }
    void InitializeAdsRewards(MonetizationManager&) override { ++initialized; }
    bool IsAdsReady(const std::string& placement) const override { return placement == "ready"; }
    void ShowAd(const std::string& placement, ShowResultHandler handler) override {
        lastPlacement = placement;
        if (handler) handler(RemakeShowResult::Skipped);
    }
    void ShowRewardedAd(ShowResultHandler handler) override {
        lastPlacement = "rewarded";
        if (handler) handler(RemakeShowResult::Finished);
    }
};

TEST_F(DataTest, AdOperationsGoToTheAdSideOnTheManagersObject) {
    FakeAds::initialized = 0;
    SceneObject* object = SceneObject::Create("Monetization");
    // The object stays inactive while it is put together, so that start-up runs only after the
    // placement is set and the ad component is present.
    object->SetActive(false);
    auto* manager = object->AddComponent<MonetizationManager>();
    manager->rewardVideoPlacement = "video";
    object->AddComponent<FakeAds>();
    object->SetActive(true);
    // One call to InitializeAds plus one to InitializeAdsRewards.
    EXPECT_EQ(FakeAds::initialized, 2);
    EXPECT_EQ(FakeAds::lastPlacement, "video");

    EXPECT_TRUE(manager->IsAdsReady("ready"));
    Result result{};
    manager->ShowAd("respawn", [&](Result r) { result = r; });
    EXPECT_EQ(result, Result::Skipped);
    EXPECT_EQ(FakeAds::lastPlacement, "respawn");
    manager->ShowRewardedAd([&](Result r) { result = r; });
    EXPECT_EQ(result, Result::Finished);
}

TEST_F(DataTest, MoneyIsTheCoinBalance) {
    EXPECT_EQ(PlayerSave::GetMoney(), 0);  // no manager: nothing to read, nothing to write
    PlayerSave::SetMoney(5);

    CreateManager<AesKeyValueMonetizationSave>();
    // Nothing has been stored yet, so this is COIN's start amount; the SetMoney(5) made without a
    // manager left no trace.
    EXPECT_EQ(PlayerSave::GetMoney(), 100);
    PlayerSave::SetMoney(750);
    EXPECT_EQ(Save().GetCurrency("COIN"), 750);
    EXPECT_EQ(Save().GetCurrency("GEM"), 0);
}

}  // namespace
}  // namespace arena
