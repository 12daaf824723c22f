#pragma once
// MonetizationManager: the once-per-process economy manager. It owns the currency registry,
// hands out the balance and bought-items store, and fronts the rewarded-ad operations.
//
// The ad side lives in src/rewards (built on this library): a component derived from
// MonetizationAdsBase placed on the manager's object. The manager calls its InitializeAds and
// InitializeAdsRewards once when it is created and forwards the ad operations to it; without one,
// no ad is ever ready and every request reports NotReady.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/scene_component.h"
#include "src/data/base_monetization_save.h"
#include "src/data/in_game_currency.h"
#include "src/data/ordered_map.h"

namespace arena {

class MonetizationAdsBase;

class MonetizationManager : public SceneComponent {
    ARENA_OBJECT(MonetizationManager, SceneComponent)
public:
    enum class RemakeShowResult : int32_t { Finished = 0, Skipped = 1, Failed = 2, NotReady = 3 };
    /// Receives exactly one result per ad request; may be empty.
    using ShowResultHandler = std::function<void(RemakeShowResult)>;

    std::vector<InGameCurrencySetting> currencies;  ///< the currencies of the game
    Ref<BaseMonetizationSave> save;                 ///< authored ("#object") or found on this object
    std::string androidGameId;                      ///< ad-service application id on Android
    std::string iosGameId;                          ///< ad-service application id on iOS
    bool testMode = false;                          ///< ask the ad service for test ads
    std::string rewardVideoPlacement = "rewardedVideo";

    /// The live manager (the first one created), or null.
    static MonetizationManager* Singleton();
    /// The store of the live manager, resolved on demand: the authored `save`, else the first
    /// BaseMonetizationSave on the manager's object, else a KeyValueMonetizationSave added to it.
    /// Null while no manager exists.
    static BaseMonetizationSave* Save();
    /// Registered currencies by id, in registration order; filled by the first manager.
    static OrderedMap<std::string, InGameCurrencySetting>& Currencies();

    /// Enters `currencies` in the registry in list order (a later duplicate id replaces the earlier).
    void InitializeCurrencies();

    // Rewarded ads, forwarded to the MonetizationAdsBase on this object.
    void InitializeAds();
    void InitializeAdsRewards();
    bool IsAdsReady(const std::string& placement) const;
    void ShowAd(const std::string& placement, ShowResultHandler showResultHandler);
    /// ShowAd at rewardVideoPlacement; a Finished view grants a reward before the handler runs.
    void ShowRewardedAd(ShowResultHandler showResultHandler);

    static void Describe(Fields<MonetizationManager>& f);

protected:
    void OnCreate() override;

private:
    MonetizationAdsBase* Ads() const;
};

/// The ad side of the MonetizationManager, implemented in src/rewards and placed on the manager's
/// object. Called on the main thread only; results must reach the handler on the main thread.
class MonetizationAdsBase : public SceneComponent {
    ARENA_OBJECT(MonetizationAdsBase, SceneComponent)
public:
    using RemakeShowResult = MonetizationManager::RemakeShowResult;
    using ShowResultHandler = MonetizationManager::ShowResultHandler;

    /// Once, when the manager is created (the manager passes itself for its settings).
    virtual void InitializeAds(MonetizationManager& manager) = 0;
    /// Once, right after InitializeAds.
    virtual void InitializeAdsRewards(MonetizationManager& manager) = 0;
    virtual bool IsAdsReady(const std::string& placement) const = 0;
    virtual void ShowAd(const std::string& placement, ShowResultHandler showResultHandler) = 0;
    virtual void ShowRewardedAd(ShowResultHandler showResultHandler) = 0;
};

}  // namespace arena
