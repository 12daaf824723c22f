#pragma once
// AdsReward: one weighted reward entry (currencies granted, products recorded as bought), used by
// rewarded ads and match rewards. AdsRewardTable is an authored list of them.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/reflect/data_asset.h"
#include "src/data/in_game_currency.h"
#include "src/data/in_game_product_data.h"

namespace arena {

class BaseMonetizationSave;

struct AdsReward {
    ARENA_RECORD(AdsReward, void)
public:
    std::vector<InGameCurrency> currencies;  ///< amounts granted
    std::vector<InGameProductData*> items;   ///< products recorded as bought
    int32_t randomWeight = 0;                ///< relative weight in a draw; 0 or more

    friend bool operator==(const AdsReward&, const AdsReward&) = default;

    /// Adds each currency and then records each item's id (its asset name), in order. Items are
    /// only recorded: a package's contents are not granted.
    void GrantTo(BaseMonetizationSave& save) const;

    static void Describe(Fields<AdsReward>& f);
};

/// Reward entries with their weights, in authored order. Entries equal in every field stay
/// separate entries (each authored line counts in a draw).
using AdsRewardWeights = std::vector<std::pair<AdsReward, int>>;

/// Each entry weighted by its randomWeight.
AdsRewardWeights WeighAdsRewards(const std::vector<AdsReward>& rewards);

/// An authored reward table ("data/rewards/*.json").
class AdsRewardTable : public DataAsset {
    ARENA_OBJECT(AdsRewardTable, DataAsset)
public:
    std::vector<AdsReward> rewards;

    static void Describe(Fields<AdsRewardTable>& f);
};

}  // namespace arena
