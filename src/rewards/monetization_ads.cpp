/*
 * Routes ad requests to the AdService on the same object and turns a finished rewarded view into a
 * weighted grant. InitializeAds finds or adds that service, and InitializeAdsRewards fills the
 * shared table that ShowRewardedAd draws from. ShowRewardedAd wraps the caller's handler and goes
 * through ShowAd, which passes on just the first result, so one view grants at most once.
 */
#include "src/rewards/monetization_ads.h"

#include <memory>

#include "engine/base/log.h"
#include "engine/scene/ref_fields.h"
#include "src/core/static_reset.h"
#include "src/rewards/ad_service.h"
#include "src/rewards/local_test_ad_service.h"
#include "src/rewards/weighted_randomizer.h"

namespace arena {

void MonetizationAds::Describe(Fields<MonetizationAds>& f) {
    f("adsRewards", &MonetizationAds::adsRewards);
    f("adsRewardTable", &MonetizationAds::adsRewardTable);
    f("useLocalTestAds", &MonetizationAds::useLocalTestAds);
    f("localTestAdSeconds", &MonetizationAds::localTestAdSeconds);
}

ARENA_REGISTER(MonetizationAds)

namespace {

struct RewardTableState {
    AdsRewardWeights weights;
    // Kept apart from the weights because a table without entries also counts as filled.
    bool filled = false;
};

RewardTableState& Table() {
    static RewardTableState state;
    return state;
}

// After a reset the table is empty and unfilled, so the next InitializeAdsRewards reads its
// entries again.
[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { Table() = {}; });

}  // namespace

AdsRewardWeights& MonetizationAds::AdsRewards() {
    return Table().weights;
}

AdService* MonetizationAds::Service() const {
    return Object().GetComponent<AdService>();
}

void MonetizationAds::InitializeAds(MonetizationManager& manager) {
    AdService* service = Service();
    if (!service && useLocalTestAds) {
        auto* local = Object().AddComponent<LocalTestAdService>();
        // Set before Initialize, which logs the duration.
        local->showSeconds = localTestAdSeconds;
        service = local;
    }
    if (!service) {
        Log::Warning("{}", InitializeWarning);
        return;
    }
    // The phone build is the only platform with a real service; it runs the Android id.
    service->Initialize(manager.androidGameId, manager.testMode);
}

void MonetizationAds::InitializeAdsRewards(MonetizationManager&) {
    RewardTableState& table = Table();
    // The first call since a reset decides the contents; entries of later components are not
    // merged in.
    if (table.filled) return;
    table.filled = true;
    table.weights = WeighAdsRewards(adsRewards);
    if (adsRewardTable) {
        AdsRewardWeights more = WeighAdsRewards(adsRewardTable->rewards);
        table.weights.insert(table.weights.end(), more.begin(), more.end());
    }
}

bool MonetizationAds::IsAdsReady(const std::string& placement) const {
    const AdService* service = Service();
    return service && service->IsReady(placement);
}

void MonetizationAds::ShowAd(const std::string& placement, ShowResultHandler showResultHandler) {
    AdService* service = Service();
    if (!service) {
        Log::Warning("{}", ShowWarning);
        if (showResultHandler) showResultHandler(RemakeShowResult::NotReady);
        return;
    }
    // The caller is promised one result; a second report from a service must not grant twice.
    auto delivered = std::make_shared<bool>(false);
    // The flag sits behind a shared pointer so that copies of this lambda see one value. It is set
    // before the handler runs, so a result reported from inside the handler is ignored too.
    service->Show(
        placement, [delivered, placement, handler = std::move(showResultHandler)](RemakeShowResult r) {
            if (*delivered) {
                Log::Warning("[MonetizationAds] Ignoring a second result for placement '{}'", placement);
                return;
            }
            *delivered = true;
            if (handler) handler(r);
        });
}

void MonetizationAds::ShowRewardedAd(ShowResultHandler showResultHandler) {
    ShowAd(RewardVideoPlacement(), [handler = std::move(showResultHandler)](RemakeShowResult r) {
        if (r == RemakeShowResult::Finished) {
            // Drawn when the view finishes, not when it is requested. With weights 1 and 3 the
            // roll is 0 to 3: 0 picks the first entry, while 1 to 3 drop by 1 and pick the second.
            const AdsReward reward = WeightedRandomizer(AdsRewards()).TakeOne();
            if (BaseMonetizationSave* save = MonetizationManager::Save())
                reward.GrantTo(*save);
            else
                Log::Warning("[MonetizationAds] No monetization manager; the ad reward is not granted");
        }
        // Runs after the grant, so the caller can read the updated balances here; results other
        // than Finished arrive with no grant.
        if (handler) handler(r);
    });
}

std::string MonetizationAds::RewardVideoPlacement() const {
    if (const auto* manager = Object().GetComponent<MonetizationManager>())
        return manager->rewardVideoPlacement;
    // Used when no manager shares this object.
    return "rewardedVideo";
}

}  // namespace arena
