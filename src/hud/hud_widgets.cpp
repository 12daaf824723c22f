#include "src/hud/hud_widgets.h"

#include <fmt/format.h>

#include "engine/base/format.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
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

std::string MatchResultLine(const std::vector<NetworkGameScore>& rankings, NetId localId) {
    const NetworkGameScore* winner = nullptr;
    int place = 0;
    int count = 0;
    for (const NetworkGameScore& row : rankings) {
        if (row.netId == EmptyNetId) continue;
        ++count;
        if (winner == nullptr) winner = &row;
        if (row.netId == localId) place = count;
    }
    if (winner == nullptr) return "Match over";
    if (place == 1) return "You won!";
    if (place == 0) return winner->playerName + " wins";
    return fmt::format("{} wins - you placed #{} of {}", winner->playerName, place, count);
}

std::string MatchRewardLine() {
    if (MatchRewardHandler::lastMatchRank <= 0) return {};
    std::string line;
    for (const InGameCurrency& c : MatchRewardHandler::lastMatchReward.currencies) {
        if (c.amount == 0) continue;
        const InGameCurrencySetting* setting = MonetizationManager::Currencies().Find(c.id);
        const std::string& name = setting != nullptr && !setting->name.empty() ? setting->name : c.id;
        line += (line.empty() ? "" : ", ") + text::FormatN0(c.amount) + " " + name;
    }
    if (const size_t items = MatchRewardHandler::lastMatchReward.items.size(); items > 0)
        line += (line.empty() ? "" : ", ") + fmt::format("{} item{}", items, items == 1 ? "" : "s");
    return line.empty() ? std::string() : "Reward: " + line;
}

}  // namespace arena::hud
