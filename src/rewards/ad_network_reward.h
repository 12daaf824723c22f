#pragma once
// AdNetworkReward: a rewarded video of the mobile ad network, shown as soon as it has loaded. A
// completed view adds RewardAmount of RewardCurrencyId, whatever amount the network reports.

#include <string>

#include "engine/base/event.h"
#include "engine/scene/scene_component.h"

namespace arena {

class RewardedVideoAd;

class AdNetworkReward : public SceneComponent {
    ARENA_OBJECT(AdNetworkReward, SceneComponent)
public:
    static constexpr const char* RewardCurrencyId = "COIN";
    static constexpr int RewardAmount = 100;

    std::string appId;     ///< the network's application id (setting)
    std::string adUnitId;  ///< the rewarded-video ad unit (setting)

    Event<> onRewardSuccess;
    Event<> onRewardLoad;
    Event<> onRewardLoaded;
    Event<> onRewardFail;

    /// Loads a video (shown once loaded); bound to a button. Nothing without a network.
    void RequestRewardVideo();
    /// Shows the video if it has loaded.
    void ShowRewardVideo();

    static void Describe(Fields<AdNetworkReward>& f);

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    void HandleLoaded();
    void HandleFailedToLoad(const std::string& message);
    void HandleRewarded(const std::string& type, double amount);

    RewardedVideoAd* rewardBasedVideo = nullptr;  ///< the network's shared object, null when none
    Subscription loadedSubscription, failedSubscription, rewardedSubscription;
};

}  // namespace arena
