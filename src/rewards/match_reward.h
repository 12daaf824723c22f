#pragma once
// MatchReward: the reward candidates for one rank of a match; MatchRewardTable is an authored
// list of them, one per rank (the first for rank 1).

#include <vector>

#include "engine/reflect/data_asset.h"
#include "src/rewards/ads_reward.h"

namespace arena {

struct MatchReward {
    ARENA_RECORD(MatchReward, void)
public:
    std::vector<AdsReward> rewards;  ///< candidates for one rank

    /// One candidate drawn by weight; the empty reward when there are none.
    AdsReward RandomReward() const;

    friend bool operator==(const MatchReward&, const MatchReward&) = default;

    static void Describe(Fields<MatchReward>& f);
};

/// Reward tables by rank, referenced by game rules ("@Name").
class MatchRewardTable : public DataAsset {
    ARENA_OBJECT(MatchRewardTable, DataAsset)
public:
    std::vector<MatchReward> rewards;  ///< rewards[rank - 1]

    static void Describe(Fields<MatchRewardTable>& f);
};

}  // namespace arena
