/*
 * Takes a rewarded video from load request to a fixed currency grant. OnStart initializes the
 * current network, keeps a pointer to its shared video and subscribes three handlers.
 * RequestRewardVideo starts a load, the loaded handler shows the video at once, and the rewarded
 * handler credits the save. With no network at start the pointer stays null, so requests and shows
 * do nothing.
 */
#include "src/rewards/ad_network_reward.h"

#include <cmath>
#include <cstdint>

#include "engine/base/log.h"
#include "engine/scene/ref_fields.h"
#include "src/data/monetization_manager.h"
#include "src/rewards/ad_network.h"

namespace arena {

void AdNetworkReward::Describe(Fields<AdNetworkReward>& f) {
    f("appId", &AdNetworkReward::appId);
    f("adUnitId", &AdNetworkReward::adUnitId);
}

ARENA_REGISTER(AdNetworkReward)

namespace {
// The network's amount as a whole number toward zero; 0 for what no integer holds.
int64_t Truncated(double amount) {
    // The check must come before the cast, because converting a double outside the range of
    // int64_t is undefined; 9.2e18 lies just below 2^63. An amount of 12.9 gives 12, -12.9 gives
    // -12, and NaN gives 0.
    if (!std::isfinite(amount) || std::fabs(amount) >= 9.2e18) return 0;
    return static_cast<int64_t>(std::trunc(amount));
}
}  // namespace

void AdNetworkReward::OnStart() {
    AdNetwork* network = AdNetwork::Current();
    if (!network) {
        Log::Warning("[AdNetworkReward] No ad network is present; rewarded videos are off");
        return;
    }
    network->Initialize(appId);
    rewardBasedVideo = &network->RewardedVideo();
    RewardedVideoAd& v = *rewardBasedVideo;
    // Opening, started, closed and leaving the application need no answer.
    loadedSubscription = v.onAdLoaded.Add([this] { HandleLoaded(); });
    failedSubscription = v.onAdFailedToLoad.Add([this](const std::string& m) { HandleFailedToLoad(m); });
    rewardedSubscription =
        v.onAdRewarded.Add([this](const std::string& t, double a) { HandleRewarded(t, a); });
}

void AdNetworkReward::OnDestroy() {
    // The shared video lives as long as its network; the network may have been removed since.
    AdNetwork* network = AdNetwork::Current();
    // Comparing addresses reads nothing through the stored pointer, which may dangle once its
    // network is gone. The subscriptions are removed only from the video they were made on.
    if (rewardBasedVideo && network && &network->RewardedVideo() == rewardBasedVideo) {
        rewardBasedVideo->onAdLoaded.Remove(loadedSubscription);
        rewardBasedVideo->onAdFailedToLoad.Remove(failedSubscription);
        rewardBasedVideo->onAdRewarded.Remove(rewardedSubscription);
    }
    rewardBasedVideo = nullptr;
}

void AdNetworkReward::RequestRewardVideo() {
    if (!rewardBasedVideo) return;
    rewardBasedVideo->LoadAd(AdRequest{}, adUnitId);
    // Raised once LoadAd has returned: it tells that a load was requested, not that a video
    // arrived.
    onRewardLoad.Raise();
}

void AdNetworkReward::ShowRewardVideo() {
    if (rewardBasedVideo && rewardBasedVideo->IsLoaded()) rewardBasedVideo->Show();
}

void AdNetworkReward::HandleLoaded() {
    onRewardLoaded.Raise();
    ShowRewardVideo();
}

void AdNetworkReward::HandleFailedToLoad(const std::string& message) {
    onRewardFail.Raise();
}

void AdNetworkReward::HandleRewarded(const std::string& type, double amount) {
    Log::Info("type {}", type);
    Log::Info("amount {}", Truncated(amount));
    if (BaseMonetizationSave* save = MonetizationManager::Save()) {
        if (!save->AddCurrency(RewardCurrencyId, RewardAmount))
            Log::Warning("[AdNetworkReward] Could not add {} of currency '{}'", RewardAmount,
                         RewardCurrencyId);
    } else {
        Log::Warning("[AdNetworkReward] No monetization manager; the reward is not granted");
    }
    onRewardSuccess.Raise();
}

}  // namespace arena
