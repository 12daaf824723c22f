#pragma once
// MatchRewardHandler: hands out the reward of the last match's rank. The player's own device
// records it with SetRewards when it learns its rank; the handler in the menu scene shows and
// credits it when it starts. The pending reward is also kept in the key-value store until it is
// credited, so that a restart of the device in between loses nothing and credits nothing twice.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/event.h"
#include "engine/scene/scene_component.h"
#include "src/rewards/ads_reward.h"
#include "src/rewards/match_reward.h"

namespace arena {

/// The panel that shows the pending reward (the last-match result screen implements it). Show()
/// runs before the reward is credited, while lastMatchRank and lastMatchReward still hold it.
class MatchRewardView {
public:
    virtual ~MatchRewardView() = default;
    virtual void Show() = 0;
};

/// The pending reward as the device stores it until it is credited.
struct StoredMatchReward {
    ARENA_RECORD(StoredMatchReward, void)
public:
    int32_t rank = 0;
    std::vector<InGameCurrency> currencies;
    std::vector<std::string> items;  ///< product ids
    /// Grant steps already done, currencies first, then items: a credit cut short by a restart
    /// goes on from here.
    int32_t granted = 0;

    static void Describe(Fields<StoredMatchReward>& f);
};

class MatchRewardHandler : public SceneComponent {
    ARENA_OBJECT(MatchRewardHandler, SceneComponent)
public:
    /// Store key of the pending reward (JSON of StoredMatchReward).
    static constexpr std::string_view KeyLastMatchReward = "LastMatchReward";
    /// Where a stored reward that does not read is put aside, so that nothing stored is lost.
    static constexpr std::string_view KeyUnreadableMatchReward = "LastMatchRewardUnreadable";

    /// Rank of the pending reward; 0 or less: nothing pending.
    static inline int32_t lastMatchRank = 0;
    /// The pending reward. One restored from the store after a restart knows its items by id only
    /// (StoredMatchReward::items); they are credited all the same.
    static inline AdsReward lastMatchReward;

    /// The object of the result panel; its first component that is a MatchRewardView is shown.
    Ref<SceneObject> uiLastMatchResult;

    /// Draws and records the reward of table rank - 1, unless a reward is already pending (in
    /// memory or in the store), the rank has no table, or that table has no candidates.
    static void SetRewards(int32_t rank, std::span<const MatchReward> rewards);
    /// Shows the pending reward on `view` (may be null) and credits it to the saved balances and
    /// bought items, once. False when nothing is pending, or when there is no store to credit it
    /// to (it stays pending then). What the menu scene's handler does when it starts; the client
    /// programs call it too when their session ends, since they have no menu scene yet.
    static bool HandOut(MatchRewardView* view = nullptr);

    /// Raised when a reward is recorded, and when it has been credited. Handlers may only read.
    static Event<const StoredMatchReward&>& onRecorded();
    static Event<const StoredMatchReward&>& onCredited();

    static void Describe(Fields<MatchRewardHandler>& f);

protected:
    /// Shows and credits a pending reward, then clears it.
    void OnStart() override;

private:
    MatchRewardView* View() const;
    static const bool resetRegistered;
};

}  // namespace arena
