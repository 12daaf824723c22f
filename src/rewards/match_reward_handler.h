#pragma once
// MatchRewardHandler: hands out the reward of the last match's rank. The player's own device
// records it with SetRewards when it learns its rank; the handler in the menu scene shows and
// credits it when it starts. The pending reward lives in process memory only, for the whole run.

#include <cstdint>
#include <span>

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

class MatchRewardHandler : public SceneComponent {
    ARENA_OBJECT(MatchRewardHandler, SceneComponent)
public:
    /// Rank of the pending reward; 0 or less: nothing pending.
    static inline int32_t lastMatchRank = 0;
    static inline AdsReward lastMatchReward;

    /// The object of the result panel; its first component that is a MatchRewardView is shown.
    Ref<SceneObject> uiLastMatchResult;

    /// Draws and records the reward of table rank - 1, unless a reward is already pending, the
    /// rank has no table, or that table has no candidates.
    static void SetRewards(int32_t rank, std::span<const MatchReward> rewards);

    static void Describe(Fields<MatchRewardHandler>& f) {
        f("uiLastMatchResult", &MatchRewardHandler::uiLastMatchResult);
    }

protected:
    /// Shows and credits a pending reward, then clears it.
    void OnStart() override;

private:
    MatchRewardView* View() const;
    static const bool resetRegistered;
};

}  // namespace arena
