/*
 * Spreads a ranking list over the table's rows and repeats the local player's entry in a separate
 * row. The list's order is taken as the ranking; nothing is sorted here. The whole list is walked,
 * even past the last row, so that the local player is found at any place.
 */
#include "src/hud/ui_network_game_scores.h"

#include "engine/scene/ref_fields.h"
#include "src/combat/character_entity.h"
#include "src/hud/ui_gameplay.h"
#include "src/hud/ui_network_game_score_entry.h"

namespace arena {

void UINetworkGameScores::Describe(Fields<UINetworkGameScores>& f) {
    f("userRankings", &UINetworkGameScores::userRankings);
    f("localRanking", &UINetworkGameScores::localRanking);
}

ARENA_REGISTER(UINetworkGameScores)

void UINetworkGameScores::UpdateRankings(const std::vector<NetworkGameScore>& rankings) {
    const CharacterEntity* local = UIGameplay::LocalCharacter();
    const NetId localId = local != nullptr ? local->GetNetId() : EmptyNetId;
    int32_t rank = 0;
    for (size_t i = 0; i < rankings.size(); ++i) {
        const NetworkGameScore& entry = rankings[i];
        if (entry.netId == EmptyNetId) continue;
        // The rank counts filled entries, but the row follows the list index: in A, empty, B,
        // entry B gets rank 2 in userRankings[2].
        ++rank;
        if (i < userRankings.size())
            if (UINetworkGameScoreEntry* row = userRankings[i].Get()) row->SetData(rank, entry);
        if (entry.netId == localId) UpdateLocalRank(rank, entry);
    }
    for (size_t i = rankings.size(); i < userRankings.size(); ++i)
        if (UINetworkGameScoreEntry* row = userRankings[i].Get()) row->Clear();
}

void UINetworkGameScores::UpdateLocalRank(int32_t rank, const NetworkGameScore& ranking) {
    if (UINetworkGameScoreEntry* row = localRanking.Get()) row->SetData(rank, ranking);
}

}  // namespace arena
