#pragma once
// MonetizationAds: the rewarded-ad side of the MonetizationManager, a component on the manager's
// object (the manager forwards its ad operations here, so src/data does not depend on this
// library). It shows ads through the AdService component on the same object, if any; with none,
// no ad is ever ready and every request reports NotReady. A finished rewarded view grants one
// entry of the reward table, drawn by weight.

#include <string>
#include <vector>

#include "src/data/monetization_manager.h"
#include "src/rewards/ads_reward.h"

namespace arena {

class AdService;

class MonetizationAds : public MonetizationAdsBase {
    ARENA_OBJECT(MonetizationAds, MonetizationAdsBase)
public:
    static constexpr const char* InitializeWarning =
        "Cannot initialize advertisement, Orvano Ads is not enabled or not supported platforms.";
    static constexpr const char* ShowWarning = "Cannot show advertisement, Orvano Ads is not enabled";

    std::vector<AdsReward> adsRewards;         ///< authored reward entries
    AdsRewardTable* adsRewardTable = nullptr;  ///< further entries from a data asset, after those
    bool useLocalTestAds = false;              ///< add a LocalTestAdService when no service is present
    float localTestAdSeconds = 3;              ///< real seconds a local test view lasts

    /// The process-wide reward table (entry, weight), filled once by the first manager.
    static AdsRewardWeights& AdsRewards();

    void InitializeAds(MonetizationManager& manager) override;
    void InitializeAdsRewards(MonetizationManager& manager) override;
    bool IsAdsReady(const std::string& placement) const override;
    void ShowAd(const std::string& placement, ShowResultHandler showResultHandler) override;
    void ShowRewardedAd(ShowResultHandler showResultHandler) override;

    /// The service in use, or null.
    AdService* Service() const;

    static void Describe(Fields<MonetizationAds>& f);

private:
    std::string RewardVideoPlacement() const;
};

}  // namespace arena
