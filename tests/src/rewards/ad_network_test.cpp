/*
 * Runs the rewarded-video component and the interstitial helper against a fake ad network whose
 * ads do nothing by themselves. A test sets `loaded` and raises the ad's events by hand, so it
 * decides when an ad becomes ready, pays out, fails or closes. The fakes count loads and shows,
 * while the reward component's own callbacks go into `events` in the order they fire. The network
 * has to be made current before the component starts, because that is when it is initialized.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "src/rewards/ad_network.h"
#include "src/rewards/ad_network_interstitial.h"
#include "src/rewards/ad_network_reward.h"
#include "tests/src/rewards/rewards_fixture.h"

namespace arena {
namespace {

// Loading notes the unit id but leaves `loaded` alone, so the gap between asking for a video and
// having it can be tested.
struct FakeVideo : RewardedVideoAd {
    std::vector<std::string> loads;
    bool loaded = false;
    int shows = 0;
    void LoadAd(const AdRequest&, const std::string& adUnitId) override { loads.push_back(adUnitId); }
    bool IsLoaded() const override { return loaded; }
    void Show() override { ++shows; }
};

struct FakeInterstitial : InterstitialAd {
    int loads = 0;
    bool loaded = false;
    int shows = 0;
    void LoadAd(const AdRequest&) override { ++loads; }
    bool IsLoaded() const override { return loaded; }
    void Show() override { ++shows; }
};

struct FakeNetwork : AdNetwork {
    std::vector<std::string> initializedWith;
    FakeVideo video;
    std::vector<FakeInterstitial*> made;  // owned by whoever took them
    void Initialize(const std::string& appId) override { initializedWith.push_back(appId); }
    RewardedVideoAd& RewardedVideo() override { return video; }
    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string&) override {
        auto ad = std::make_unique<FakeInterstitial>();
        // The pointer is noted before ownership passes to the caller, which lets a test drive an
        // ad it does not own.
        made.push_back(ad.get());
        return ad;
    }
};

class AdNetworkTest : public testing::RewardsTest {
protected:
    void TearDown() override {
        RewardsTest::TearDown();  // components let go of the network first
        // The current network points at a member of this fixture, so it must be cleared before the
        // fixture goes away.
        AdNetwork::SetCurrent(nullptr);
    }
    AdNetworkReward* MakeReward() {
        SceneObject* o = World::Get().CreateObject("Reward Button");
        // Inactive until the ids and callbacks are in place, so that the component starts with
        // them.
        o->SetActive(false);
        auto* reward = o->AddComponent<AdNetworkReward>();
        reward->appId = "app-1";
        reward->adUnitId = "unit-7";
        reward->onRewardLoad.Add([this] { events.push_back("load"); });
        reward->onRewardLoaded.Add([this] { events.push_back("loaded"); });
        reward->onRewardFail.Add([this] { events.push_back("fail"); });
        reward->onRewardSuccess.Add([this] { events.push_back("success"); });
        o->SetActive(true);
        FrameLoop::StepFrames(1, 0.02f);  // starts it
        return reward;
    }
    FakeNetwork network;
    std::vector<std::string> events;
};

TEST_F(AdNetworkTest, LoadedVideoIsShownAndARewardAddsAHundredCoins) {
    CreateManager(Ads::None);
    AdNetwork::SetCurrent(&network);
    AdNetworkReward* reward = MakeReward();
    EXPECT_EQ(network.initializedWith, std::vector<std::string>{"app-1"});

    // Asking for the video should only load it; the show follows from the loaded event raised
    // below.
    reward->RequestRewardVideo();
    EXPECT_EQ(network.video.loads, std::vector<std::string>{"unit-7"});
    network.video.loaded = true;
    network.video.onAdLoaded.Raise();
    EXPECT_EQ(network.video.shows, 1) << "shown as soon as it has loaded";

    LogCapture log;
    network.video.onAdRewarded.Raise("coins", 5.9);
    EXPECT_EQ(Coins(), 100) << "always 100, whatever the network reports";
    EXPECT_TRUE(log.Contains(LogLevel::Info, "type coins"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "amount 5"));
    // "amount 5" is also found inside "amount 5.9", so this second check is what proves that the
    // fraction was dropped.
    EXPECT_FALSE(log.Contains(LogLevel::Info, "amount 5.9"));
    network.video.onAdFailedToLoad.Raise("no fill");
    // "load" comes from the request and the other three from the network's events, in the order
    // they were raised.
    EXPECT_EQ(events, (std::vector<std::string>{"load", "loaded", "success", "fail"}));
}

TEST_F(AdNetworkTest, VideoThatHasNotLoadedIsNotShown) {
    CreateManager(Ads::None);
    AdNetwork::SetCurrent(&network);
    AdNetworkReward* reward = MakeReward();
    reward->ShowRewardVideo();
    EXPECT_EQ(network.video.shows, 0);
}

TEST_F(AdNetworkTest, WithoutANetworkNothingHappens) {
    // Capturing begins before the component is made because the warning comes while it starts.
    LogCapture log;
    AdNetworkReward* reward = MakeReward();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "No ad network"));
    reward->RequestRewardVideo();
    reward->ShowRewardVideo();
    // Not even "load" is reported, so a listener is not left waiting for an ad that cannot come.
    EXPECT_TRUE(events.empty());

    AdNetworkInterstitial interstitial("app-1", "unit-9");
    interstitial.RequestInterstitial();
    interstitial.ShowInterstitial();
    EXPECT_EQ(interstitial.Current(), nullptr);
}

TEST_F(AdNetworkTest, DestroyedRewardComponentHearsNoMoreEvents) {
    CreateManager(Ads::None);
    AdNetwork::SetCurrent(&network);
    AdNetworkReward* reward = MakeReward();
    World::Get().Destroy(&reward->Object());
    // A frame is run after Destroy so that the component is gone before the network raises its
    // event.
    FrameLoop::StepFrames(1, 0.02f);
    network.video.onAdRewarded.Raise("coins", 1);
    EXPECT_EQ(Coins(), 0);
    // No coins could also mean that a handler ran and did nothing; a count of zero shows that it
    // was removed from the event.
    EXPECT_EQ(network.video.onAdRewarded.Count(), 0);
}

TEST_F(AdNetworkTest, InterstitialShowsOnlyWhenLoadedAndAClosedOneLoadsTheNext) {
    AdNetwork::SetCurrent(&network);
    AdNetworkInterstitial interstitial("app-2", "unit-9");
    EXPECT_EQ(network.initializedWith, std::vector<std::string>{"app-2"});
    // There is no ad object at this point, so the call has to cope with having none.
    interstitial.ShowInterstitial();  // nothing requested yet
    interstitial.RequestInterstitial();
    ASSERT_EQ(network.made.size(), 1u);
    FakeInterstitial* first = network.made[0];
    EXPECT_EQ(first->loads, 1);
    interstitial.ShowInterstitial();
    EXPECT_EQ(first->shows, 0) << "not loaded yet";
    first->loaded = true;
    interstitial.ShowInterstitial();
    EXPECT_EQ(first->shows, 1);

    // Closing the ad makes a second one and loads it, so the count goes from 1 to 2 while the
    // first ad's event is still being raised.
    first->onAdClosed.Raise();  // replaces the ad from inside its own event
    ASSERT_EQ(network.made.size(), 2u);
    EXPECT_EQ(interstitial.Current(), network.made[1]);
    EXPECT_EQ(network.made[1]->loads, 1);
    // `first` is used here after its replacement, so the helper must keep a replaced ad alive for
    // some time instead of freeing it at once.
    first->onAdClosed.Raise();  // the replaced ad no longer requests
    EXPECT_EQ(network.made.size(), 2u);
}

}  // namespace
}  // namespace arena
