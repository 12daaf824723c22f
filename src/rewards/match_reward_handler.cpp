/*
 * Carries a match reward from the match to the menu in static fields. SetRewards draws it and
 * marks it pending through the rank; OnStart shows it, credits it and clears the rank.
 */
#include "src/rewards/match_reward_handler.h"

#include "engine/base/log.h"
#include "src/core/static_reset.h"
#include "src/data/monetization_manager.h"

namespace arena {

ARENA_REGISTER(MatchRewardHandler)

const bool MatchRewardHandler::resetRegistered = StaticResets::Add([] {
    lastMatchRank = 0;
    lastMatchReward = {};
});

void MatchRewardHandler::SetRewards(int32_t rank, std::span<const MatchReward> rewards) {
    // Ranks start at 1: with three tables, rank 3 reads index 2, while ranks 0 and 4 are ignored.
    if (rank < 1 || static_cast<size_t>(rank) > rewards.size()) return;
    if (lastMatchRank > 0) return;  // the first rank recorded wins until it is handed out
    const MatchReward& table = rewards[static_cast<size_t>(rank - 1)];
    // Returning before the rank is set leaves nothing pending, so a later call can still record a
    // reward.
    if (table.rewards.empty()) return;
    lastMatchReward = table.RandomReward();
    lastMatchRank = rank;
}

MatchRewardView* MatchRewardHandler::View() const {
    SceneObject* panel = uiLastMatchResult.Get();
    if (!panel) return nullptr;
    for (const auto& c : panel->Components())
        if (auto* view = dynamic_cast<MatchRewardView*>(c.get())) return view;
    return nullptr;
}

void MatchRewardHandler::OnStart() {
    if (lastMatchRank <= 0) return;
    BaseMonetizationSave* save = MonetizationManager::Save();
    if (!save) {
        // Handing it out now would lose it; it stays pending for the next menu start.
        Log::Warning("[MatchRewardHandler] No monetization manager; the reward of rank {} stays pending",
                     lastMatchRank);
        return;
    }
    // A missing panel does not hold back the credit.
    if (MatchRewardView* view = View()) view->Show();
    lastMatchReward.GrantTo(*save);
    // Only the rank marks a reward as pending, so resetting it is enough to prevent a second
    // credit and let SetRewards record again.
    lastMatchRank = 0;
}

}  // namespace arena
