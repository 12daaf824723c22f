/*
 * Applies a reward entry to a save and pairs entries with their weights for a draw. GrantTo takes
 * the currencies first and then the items; a refused currency is logged and the rest still goes
 * through. WeighAdsRewards copies the entries, so its result does not depend on the source list
 * afterwards.
 */
#include "src/rewards/ads_reward.h"

#include "engine/base/log.h"
#include "engine/scene/ref_fields.h"
#include "src/data/base_monetization_save.h"

namespace arena {

void AdsReward::Describe(Fields<AdsReward>& f) {
    f("currencies", &AdsReward::currencies);
    f("items", &AdsReward::items);
    f("randomWeight", &AdsReward::randomWeight);
}

ARENA_REGISTER(AdsReward)

void AdsRewardTable::Describe(Fields<AdsRewardTable>& f) {
    f("rewards", &AdsRewardTable::rewards);
}

ARENA_REGISTER(AdsRewardTable)

void AdsReward::GrantTo(BaseMonetizationSave& save) const {
    for (const InGameCurrency& c : currencies) {
        // The store refuses an unregistered currency (or a balance going below zero).
        if (!save.AddCurrency(c.id, c.amount))
            Log::Warning("[AdsReward] Could not add {} of currency '{}'", c.amount, c.id);
    }
    // A null item is skipped, so the others are still recorded.
    for (const InGameProductData* item : items)
        if (item) save.AddPurchasedItem(item->GetId());
}

AdsRewardWeights WeighAdsRewards(const std::vector<AdsReward>& rewards) {
    AdsRewardWeights weights;
    weights.reserve(rewards.size());
    for (const AdsReward& r : rewards) weights.emplace_back(r, r.randomWeight);
    return weights;
}

}  // namespace arena
