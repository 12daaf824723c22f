/*
 * Writes to HUD widgets through references that may be empty, and builds the two text lines of the
 * end-of-match panel. The result line comes from the score rows passed in, while the reward line
 * reads the static state of MatchRewardHandler and looks up currency names in the
 * MonetizationManager registry.
 */
#include "src/hud/hud_widgets.h"

#include <fmt/format.h>

#include "engine/base/format.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/utf8.h"
#include "src/data/monetization_manager.h"
#include "src/rewards/match_reward_handler.h"

namespace arena::hud {

void SetText(const Ref<Text>& text, std::string_view value) {
    if (Text* t = text.Get()) t->SetText(value);
}

void SetFill(const Ref<Image>& image, float amount) {
    if (Image* i = image.Get()) i->SetFillAmount(amount);
}

void SetActive(const Ref<SceneObject>& object, bool active) {
    if (SceneObject* o = object.Get()) o->SetActive(active);
}

void SetFittedText(Text& text, std::string_view value) {
    text.SetText(value);
    const RectTransform* rect = text.GetComponent<RectTransform>();
    if (rect == nullptr) return;
    const float width = rect->Size().x;
    if (text.PreferredWidth() <= width) return;
    // Cutting by code point rather than by byte cannot split a multi-byte character.
    const std::u32string points = utf8::Decode(value);
    const auto cut = [&](size_t n) {
        return utf8::Encode(std::u32string_view(points).substr(0, n)) + "\u2026";
    };
    // The longest start that fits with the ellipsis; each probe is one cached layout.
    size_t fits = 0;
    // The full text is already known to be too wide, so it serves as the upper bound. With 10
    // characters of which 6 fit, the probes are 5, 7 and 6.
    size_t tooLong = points.size();
    while (tooLong - fits > 1) {
        const size_t mid = (fits + tooLong) / 2;
        text.SetText(cut(mid));
        (text.PreferredWidth() <= width ? fits : tooLong) = mid;
    }
    // The last probe may have been one that was too wide, so the winning cut is written again. If
    // nothing fits, the ellipsis stands alone.
    text.SetText(cut(fits));
}

std::string MatchResultLine(const std::vector<NetworkGameScore>& rankings, NetId localId) {
    const NetworkGameScore* winner = nullptr;
    int place = 0;
    int count = 0;
    for (const NetworkGameScore& row : rankings) {
        // Skipped rows do not use up a place: for Ann, an empty row and Bob, Bob is #2 of 2. The
        // rows are taken as already sorted, best first.
        if (row.netId == EmptyNetId) continue;
        ++count;
        if (winner == nullptr) winner = &row;
        if (row.netId == localId) place = count;
    }
    if (winner == nullptr) return "Match over";
    if (place == 1) return "You won!";
    // Place 0 means the local player has no row in the table, for example when localId is empty.
    if (place == 0) return winner->playerName + " wins";
    return fmt::format("{} wins - you placed #{} of {}", winner->playerName, place, count);
}

std::string MatchRewardLine() {
    // A rank of zero or less means no reward is waiting, whatever the reward record still holds.
    if (MatchRewardHandler::lastMatchRank <= 0) return {};
    std::string line;
    for (const InGameCurrency& c : MatchRewardHandler::lastMatchReward.currencies) {
        if (c.amount == 0) continue;
        const InGameCurrencySetting* setting = MonetizationManager::Currencies().Find(c.id);
        // An unregistered currency, or one without a name, is shown by its id.
        const std::string& name = setting != nullptr && !setting->name.empty() ? setting->name : c.id;
        line += (line.empty() ? "" : ", ") + text::FormatN0(c.amount) + " " + name;
    }
    if (const size_t items = MatchRewardHandler::lastMatchReward.items.size(); items > 0)
        line += (line.empty() ? "" : ", ") + fmt::format("{} item{}", items, items == 1 ? "" : "s");
    return line.empty() ? std::string() : "Reward: " + line;
}

}  // namespace arena::hud
