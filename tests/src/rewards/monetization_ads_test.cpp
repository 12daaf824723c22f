/*
 * Checks what an ad view pays and what its caller is told. MonetizationManager takes the request,
 * MonetizationAds passes it to an ad service, and the result comes back to the caller's handler; a
 * finished rewarded view grants a drawn reward before that. Most tests use the local test service,
 * whose view lasts one second of stepped time, so RunFor decides whether it has ended. `results`
 * collects the answers in order, which shows both a missing call and a repeated one.
 */
#include "src/rewards/monetization_ads.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/log.h"
#include "engine/base/random.h"
#include "src/data/in_game_package_data.h"
#include "src/rewards/ad_service.h"
#include "src/rewards/local_test_ad_service.h"
#include "tests/src/rewards/rewards_fixture.h"

namespace arena {
namespace {

using Result = MonetizationManager::RemakeShowResult;

class MonetizationAdsTest : public testing::RewardsTest {
protected:
    // Null when there is no service and also when it is of another type. A manager must exist,
    // since the singleton is used unchecked.
    LocalTestAdService* Service() {
        return dynamic_cast<LocalTestAdService*>(
            MonetizationManager::Singleton()->Object().GetComponent<MonetizationAds>()->Service());
    }
    std::vector<Result> results;
    // The handler writes into this fixture's `results`, so views that share it add to one list in
    // the order they end.
    MonetizationManager::ShowResultHandler Record() {
        return [this](Result r) { results.push_back(r); };
    }
};

TEST_F(MonetizationAdsTest, FinishedRewardedViewGrantsTheDrawnRewardBeforeTheHandler) {
    InGamePackageData package;
    package.SetName("StarterPack");
    package.currencies = {{"COIN", 500}};
    // With a single entry the draw is certain, so exact amounts can be expected.
    MonetizationManager* manager =
        CreateManager(Ads::LocalTest, {{{{"COIN", 100}, {"GEM", 5}}, {&package}, 1}});
    ASSERT_NE(Service(), nullptr);
    EXPECT_TRUE(manager->IsAdsReady("rewardedVideo"));

    // Starts at a value no balance has here: -1 means that the handler never ran, 0 that it ran
    // before the grant, and 100 that the grant came first.
    int coinsInHandler = -1;
    manager->ShowRewardedAd([&](Result r) {
        results.push_back(r);
        coinsInHandler = Coins();
    });
    EXPECT_TRUE(Service()->IsShowing());
    EXPECT_EQ(Service()->CurrentPlacement(), "rewardedVideo");
    EXPECT_FALSE(manager->IsAdsReady("rewardedVideo")) << "one view at a time";
    // 0.9 s is just short of the one-second view, and 0.2 s more brings the total to 1.1 s, just
    // past it.
    RunFor(0.9f);
    EXPECT_TRUE(results.empty()) << "the view lasts a second";
    RunFor(0.2f);

    EXPECT_EQ(results, std::vector<Result>{Result::Finished});
    EXPECT_EQ(coinsInHandler, 100);
    EXPECT_EQ(Gems(), 5);
    // The package is only recorded: its own 500 coins are not granted.
    EXPECT_EQ(Bought(), std::vector<std::string>{"StarterPack"});
    EXPECT_EQ(Coins(), 100);
    EXPECT_TRUE(manager->IsAdsReady("rewardedVideo"));
}

TEST_F(MonetizationAdsTest, SkippedFailedAndCutOffViewsGrantNothing) {
    struct Case {
        const char* name;
        void (*end)(LocalTestAdService&);
        Result expected;
    };
    // The three ways of ending a view early; the lambdas capture nothing, so they fit a plain
    // function pointer.
    const Case cases[] = {
        {"skipped", [](LocalTestAdService& s) { s.Skip(); }, Result::Skipped},
        {"failed", [](LocalTestAdService& s) { s.Fail(); }, Result::Failed},
        {"disabled", [](LocalTestAdService& s) { s.SetEnabled(false); }, Result::Failed},
    };
    MonetizationManager* manager = CreateManager(Ads::LocalTest, {{{{"COIN", 100}}, {}, 1}});
    for (const auto& c : cases) {
        results.clear();
        // The "disabled" case leaves the service off, so it is switched on at the start of each
        // pass to keep the cases independent of their order.
        Service()->SetEnabled(true);
        manager->ShowRewardedAd(Record());
        RunFor(0.5f);
        c.end(*Service());
        // Brings the total to 1.5 s, past the point where the view would have finished, so a late
        // second result or grant would show up.
        RunFor(1.0f);
        EXPECT_EQ(results, std::vector<Result>{c.expected}) << c.name;
        EXPECT_EQ(Coins(), 0) << c.name;
    }
}

TEST_F(MonetizationAdsTest, RequestWhileAViewRunsIsNotReadyAndTheRunningOneStillCounts) {
    MonetizationManager* manager = CreateManager(Ads::LocalTest, {{{{"COIN", 7}}, {}, 1}});
    manager->ShowRewardedAd(Record());
    // Refused within the call, which is why NotReady is listed ahead of the first view's Finished.
    manager->ShowRewardedAd(Record());
    EXPECT_EQ(results, std::vector<Result>{Result::NotReady});
    RunFor(1.1f);
    EXPECT_EQ(results, (std::vector<Result>{Result::NotReady, Result::Finished}));
    // One grant of 7, not 14: the refused request pays nothing and does not cancel the running
    // view.
    EXPECT_EQ(Coins(), 7);
}

TEST_F(MonetizationAdsTest, PlainAdAtItsOwnPlacementGrantsNothing) {
    MonetizationManager* manager = CreateManager(Ads::LocalTest, {{{{"COIN", 7}}, {}, 1}});
    // The table holds a reward that a rewarded view would pay, so a balance of 0 shows that ShowAd
    // does not draw from it.
    manager->ShowAd("respawn", Record());
    EXPECT_EQ(Service()->CurrentPlacement(), "respawn");
    RunFor(1.1f);
    EXPECT_EQ(results, std::vector<Result>{Result::Finished});
    EXPECT_EQ(Coins(), 0);
}

TEST_F(MonetizationAdsTest, WithoutAServiceEveryRequestWarnsAndIsNotReadyAtOnce) {
    // Capturing starts before the manager is created because the first warning comes during its
    // creation.
    LogCapture log;
    MonetizationManager* manager = CreateManager(Ads::NoService, {{{{"COIN", 100}}, {}, 1}});
    EXPECT_TRUE(log.Contains(
        LogLevel::Warning,
        "Cannot initialize advertisement, Orvano Ads is not enabled or not supported platforms."));
    EXPECT_EQ(Service(), nullptr) << "the local test service is off by default";
    EXPECT_FALSE(manager->IsAdsReady("rewardedVideo"));

    // Drops the start-up warning, so the count at the end covers the three requests alone.
    log.Clear();
    manager->ShowAd("respawn", Record());
    EXPECT_EQ(results, std::vector<Result>{Result::NotReady}) << "in the same call";
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Cannot show advertisement, Orvano Ads is not enabled"));
    manager->ShowRewardedAd(Record());
    manager->ShowAd("respawn", nullptr);  // no handler: only the warning
    EXPECT_EQ(results, (std::vector<Result>{Result::NotReady, Result::NotReady}));
    // Three requests give three warnings but two results, as the last one had no handler to tell.
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);
    EXPECT_EQ(Coins(), 0);
}

// A service that reports every view twice.
class StutteringAdService : public AdService {
    // Both reports arrive inside Show itself, so the code that grants must cope with a handler
    // called before Show returns, and called again.
    ARENA_OBJECT(StutteringAdService, AdService)
public:
    std::string gameId;
    bool testMode = false;
    void Initialize(const std::string& id, bool test) override {
        gameId = id;
        testMode = test;
    }
    bool IsReady(const std::string&) const override { return true; }
    void Show(const std::string&, ShowResultHandler handler) override {
        handler(RemakeShowResult::Finished);
        handler(RemakeShowResult::Finished);
    }
};
ARENA_REGISTER(StutteringAdService)

TEST_F(MonetizationAdsTest, AuthoredServiceIsInitialisedAndAReportedTwiceViewGrantsOnce) {
    SceneObject* object = World::Get().CreateObject("Monetization");
    // The id, test mode and service are all set before activation, because the service is
    // initialized during it.
    object->SetActive(false);
    auto* manager = object->AddComponent<MonetizationManager>();
    manager->currencies = {{"COIN", 0, "Coin", "$"}};
    manager->androidGameId = "android-app";
    manager->testMode = true;
    auto* service = object->AddComponent<StutteringAdService>();
    object->AddComponent<MonetizationAds>()->adsRewards = {{{{"COIN", 10}}, {}, 1}};
    object->SetActive(true);
    EXPECT_EQ(service->gameId, "android-app");
    EXPECT_TRUE(service->testMode);

    LogCapture log;
    manager->ShowRewardedAd(Record());
    // The second report is dropped with a warning: one result, and 10 coins instead of 20.
    EXPECT_EQ(results, std::vector<Result>{Result::Finished});
    EXPECT_EQ(Coins(), 10);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST_F(MonetizationAdsTest, RewardTableIsFilledOnceInAuthoredOrderWithTheAssetTableAfter) {
    AdsRewardTable table;
    table.rewards = {{{{"GEM", 1}}, {}, 4}};
    const AdsReward coin{{{"COIN", 5}}, {}, 2};
    SceneObject* object = World::Get().CreateObject("Monetization");
    object->SetActive(false);
    object->AddComponent<MonetizationManager>();
    auto* ads = object->AddComponent<MonetizationAds>();
    ads->adsRewards = {coin, coin};  // identical lines stay two entries
    ads->adsRewardTable = &table;
    object->SetActive(true);
    // The table is shared between managers and already filled, so the 999 coin line must not
    // appear in it.
    CreateManager(Ads::NoService, {{{{"COIN", 999}}, {}, 9}});  // a later manager adds nothing

    // The component's own lines come first in their written order, then the asset's, each paired
    // with its weight: 2, 2 and 4.
    const AdsRewardWeights expected{{coin, 2}, {coin, 2}, {table.rewards[0], 4}};
    EXPECT_EQ(MonetizationAds::AdsRewards(), expected);
}

TEST_F(MonetizationAdsTest, FinishedViewWithAnEmptyTableGrantsNothing) {
    // No rewards are passed, so the draw has nothing to pick from; the view must still report
    // Finished to its caller.
    MonetizationManager* manager = CreateManager(Ads::LocalTest);
    manager->ShowRewardedAd(Record());
    RunFor(1.1f);
    EXPECT_EQ(results, std::vector<Result>{Result::Finished});
    EXPECT_EQ(Coins(), 0);
    EXPECT_TRUE(Bought().empty());
}

}  // namespace
}  // namespace arena
