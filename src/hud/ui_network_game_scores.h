#pragma once
// UINetworkGameScores: a score table: one row per place, and the local player's own row, which
// is shown whatever its place.

#include <cstdint>
#include <vector>

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "src/match/network_game_score.h"

namespace arena {

class UINetworkGameScoreEntry;

class UINetworkGameScores : public SceneComponent {
    ARENA_OBJECT(UINetworkGameScores, SceneComponent)
public:
    std::vector<Ref<UINetworkGameScoreEntry>> userRankings;  ///< row i shows table entry i
    Ref<UINetworkGameScoreEntry> localRanking;               ///< the local player's row

    static void Describe(Fields<UINetworkGameScores>& f);

    /// Rows with an empty NetId are skipped (no rank, their row left as it was); rows past the
    /// table's length are cleared.
    void UpdateRankings(const std::vector<NetworkGameScore>& rankings);
    void UpdateLocalRank(int32_t rank, const NetworkGameScore& ranking);
};

}  // namespace arena
