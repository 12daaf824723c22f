/*
 * Writes one score record into a row of six texts, or blanks the row. SetData clears first, stops
 * on an empty record, and otherwise picks one colour by comparing the record's NetId with the
 * local character's. Each text reference may be unset and is then skipped, so a row can have fewer
 * columns.
 */
#include "src/hud/ui_network_game_score_entry.h"

#include "engine/base/format.h"
#include "engine/scene/ref_fields.h"
#include "engine/ui/text.h"
#include "src/combat/character_entity.h"
#include "src/hud/hud_widgets.h"
#include "src/hud/ui_gameplay.h"

namespace arena {

void UINetworkGameScoreEntry::Describe(Fields<UINetworkGameScoreEntry>& f) {
    f("textRank", &UINetworkGameScoreEntry::textRank);
    f("textName", &UINetworkGameScoreEntry::textName);
    f("textScore", &UINetworkGameScoreEntry::textScore);
    f("textKillCount", &UINetworkGameScoreEntry::textKillCount);
    f("textAssistCount", &UINetworkGameScoreEntry::textAssistCount);
    f("textDieCount", &UINetworkGameScoreEntry::textDieCount);
    f("normalTextColor", &UINetworkGameScoreEntry::normalTextColor);
    f("localTextColor", &UINetworkGameScoreEntry::localTextColor);
}

ARENA_REGISTER(UINetworkGameScoreEntry)

void UINetworkGameScoreEntry::SetData(int32_t rank, const NetworkGameScore& score) {
    // Clearing comes before the empty check, so an empty record leaves a blank row instead of the
    // previous player's numbers.
    Clear();
    if (score == NetworkGameScore::Empty || score.netId == EmptyNetId) return;
    const CharacterEntity* local = UIGameplay::LocalCharacter();
    // With no local character, no row counts as local and normalTextColor is used.
    const bool isLocal = local != nullptr && local->GetNetId() == score.netId;
    const Color color = isLocal ? localTextColor : normalTextColor;
    // A null colour leaves the text's own colour alone, as with the assist and death counts.
    const auto show = [](const Ref<Text>& ref, const std::string& value, const Color* c) {
        Text* t = ref.Get();
        if (t == nullptr) return;
        t->SetText(value);
        if (c != nullptr) t->SetColor(*c);
    };
    show(textRank, "#" + std::to_string(rank), &color);
    if (Text* name = textName.Get()) {
        hud::SetFittedText(*name, score.playerName);
        name->SetColor(color);
    }
    show(textScore, text::FormatN0(score.score), &color);
    show(textKillCount, text::FormatN0(score.killCount), &color);
    show(textAssistCount, text::FormatN0(score.assistCount), nullptr);
    show(textDieCount, text::FormatN0(score.dieCount), nullptr);
}

void UINetworkGameScoreEntry::Clear() {
    for (const Ref<Text>* ref :
         {&textRank, &textName, &textScore, &textKillCount, &textAssistCount, &textDieCount})
        if (Text* t = ref->Get()) t->SetText({});
}

}  // namespace arena
