/*
 * Keeps the active manager, the currency registry and the way to the store and the ad service.
 * OnCreate claims the singleton slot, then fills the registry and starts ads; product code uses
 * the static Save and Currencies. The store is resolved on first use, while the ad component is
 * looked up on every call.
 */
#include "src/data/monetization_manager.h"

#include "engine/base/log.h"
#include "engine/scene/ref_fields.h"
#include "src/core/singleton.h"
#include "src/core/static_reset.h"
#include "src/data/key_value_monetization_save.h"

namespace arena {

void MonetizationManager::Describe(Fields<MonetizationManager>& f) {
    f("currencies", &MonetizationManager::currencies);
    f("save", &MonetizationManager::save);
    f("androidGameId", &MonetizationManager::androidGameId);
    f("iosGameId", &MonetizationManager::iosGameId);
    f("testMode", &MonetizationManager::testMode);
    f("rewardVideoPlacement", &MonetizationManager::rewardVideoPlacement);
}

ARENA_REGISTER(MonetizationManager)
ARENA_REGISTER(MonetizationAdsBase)

namespace {

SingletonSlot<MonetizationManager>& Slot() {
    static SingletonSlot<MonetizationManager> slot;
    return slot;
}

OrderedMap<std::string, InGameCurrencySetting>& Registry() {
    static OrderedMap<std::string, InGameCurrencySetting> registry;
    return registry;
}

// The variable exists to run Add during static initialisation; the reset empties slot and registry
// together, so currencies do not stay registered after the manager is dropped.
[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] {
    Slot().Reset();
    Registry().Clear();
});

}  // namespace

MonetizationManager* MonetizationManager::Singleton() {
    return Slot().Get();
}

OrderedMap<std::string, InGameCurrencySetting>& MonetizationManager::Currencies() {
    return Registry();
}

BaseMonetizationSave* MonetizationManager::Save() {
    MonetizationManager* manager = Singleton();
    if (!manager) return nullptr;
    // An assigned store wins, then a store component on the same object, then a newly added plain
    // one; the result is kept in `save` for later calls.
    if (!manager->save) manager->save.Reset(manager->Object().GetComponent<BaseMonetizationSave>());
    if (!manager->save) manager->save.Reset(manager->Object().AddComponent<KeyValueMonetizationSave>());
    return manager->save.Get();
}

void MonetizationManager::OnCreate() {
    // A manager refused by the slot stops here, before it can change the registry or start ads.
    if (!Slot().Claim(this)) return;
    Object().SetSurviveSceneLoads();
    InitializeCurrencies();
    InitializeAds();
    InitializeAdsRewards();
}

void MonetizationManager::InitializeCurrencies() {
    // Keyed by id, so a later setting with the same id replaces the earlier one.
    for (const InGameCurrencySetting& currency : currencies) Registry().Set(currency.id, currency);
}

MonetizationAdsBase* MonetizationManager::Ads() const {
    return Object().GetComponent<MonetizationAdsBase>();
}

void MonetizationManager::InitializeAds() {
    if (MonetizationAdsBase* ads = Ads())
        ads->InitializeAds(*this);
    else
        Log::Warning("Cannot initialize advertisement, no ad service is enabled.");
}

void MonetizationManager::InitializeAdsRewards() {
    if (MonetizationAdsBase* ads = Ads()) ads->InitializeAdsRewards(*this);
}

bool MonetizationManager::IsAdsReady(const std::string& placement) const {
    MonetizationAdsBase* ads = Ads();
    return ads && ads->IsAdsReady(placement);
}

void MonetizationManager::ShowAd(const std::string& placement, ShowResultHandler showResultHandler) {
    if (MonetizationAdsBase* ads = Ads()) {
        ads->ShowAd(placement, std::move(showResultHandler));
        return;
    }
    Log::Warning("Cannot show advertisement, no ad service is enabled");
    // The handler is answered even without a service, so a caller waiting on it is not left
    // hanging.
    if (showResultHandler) showResultHandler(RemakeShowResult::NotReady);
}

void MonetizationManager::ShowRewardedAd(ShowResultHandler showResultHandler) {
    if (MonetizationAdsBase* ads = Ads()) {
        ads->ShowRewardedAd(std::move(showResultHandler));
        return;
    }
    // ShowAd finds no ad component either, so this path ends in its warning and NotReady answer.
    ShowAd(rewardVideoPlacement, std::move(showResultHandler));
}

}  // namespace arena
