#pragma once
// UINetworkGameScoreEntry: one row of a score table: rank, name, score, kills, assists and
// deaths; the local player's row in its own colour.

#include <cstdint>

#include "engine/base/color.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "src/match/network_game_score.h"

namespace arena {

class Text;

class UINetworkGameScoreEntry : public SceneComponent {
    ARENA_OBJECT(UINetworkGameScoreEntry, SceneComponent)
public:
    Ref<Text> textRank;
    Ref<Text> textName;
    Ref<Text> textScore;
    Ref<Text> textKillCount;
    Ref<Text> textAssistCount;
    Ref<Text> textDieCount;
    Color normalTextColor = Color::White();
    Color localTextColor = Color::Yellow();

    static void Describe(Fields<UINetworkGameScoreEntry>& f);

    /// Clears the row, then shows `score` at `rank` unless it is an empty row.
    void SetData(int32_t rank, const NetworkGameScore& score);
    /// Empties all six texts.
    void Clear();
};

}  // namespace arena
