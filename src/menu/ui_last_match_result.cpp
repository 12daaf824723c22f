#include "src/menu/ui_last_match_result.h"

#include <fmt/format.h>

#include "engine/base/format.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/text.h"
#include "src/data/in_game_currency.h"
#include "src/data/in_game_product_data.h"
#include "src/data/monetization_manager.h"

namespace arena {

void UILastMatchResult::Describe(Fields<UILastMatchResult>& f) {
    f("uiCurrencyTemplate", &UILastMatchResult::uiCurrencyTemplate);
    f("uiProductTemplate", &UILastMatchResult::uiProductTemplate);
    f("container", &UILastMatchResult::container);
    f("textRank", &UILastMatchResult::textRank);
}

ARENA_REGISTER(UILastMatchResult)

ARENA_CALLS(UILastMatchResult) {
    calls("Show", static_cast<void (UILastMatchResult::*)()>(&UILastMatchResult::Show));
}

namespace {

/// The currency's authored name ("Coins"), or its id when it has none.
std::string CurrencyName(const std::string& id) {
    const InGameCurrencySetting* setting = MonetizationManager::Currencies().Find(id);
    return setting != nullptr && !setting->name.empty() ? setting->name : id;
}

Text* FirstText(SceneObject& line) {
    if (Text* t = line.GetComponent<Text>()) return t;
    for (Transform* child : line.GetTransform().Children())
        if (Text* t = FirstText(child->Object())) return t;
    return nullptr;
}

}  // namespace

void UILastMatchResult::Show() {
    UIBase::Show();
    if (Transform* parent = container.Get()) {
        const std::vector<Transform*> children = parent->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) World::Get().Destroy(&(*it)->Object());
    }
    // Opened with nothing pending (--screen result), it has no rank to tell.
    const int32_t rank = MatchRewardHandler::lastMatchRank;
    if (Text* t = textRank.Get()) t->SetText(rank > 0 ? text::FormatN0(rank) : "-");
    const AdsReward& reward = MatchRewardHandler::lastMatchReward;
    for (const InGameCurrency& c : reward.currencies)
        AddLine(uiCurrencyTemplate, fmt::format("+{} {}", text::FormatN0(c.amount), CurrencyName(c.id)));
    for (const InGameProductData* item : reward.items)
        if (item != nullptr) AddLine(uiProductTemplate, item->GetTitle());
}

SceneObject* UILastMatchResult::AddLine(const TemplateRef<SceneObject>& line, const std::string& text) {
    if (!line || !container) return nullptr;
    SceneObject* clone = World::Get().Clone(*line.Get(), container.Get());
    clone->GetTransform().SetLocalScale({1, 1, 1});
    clone->SetActive(true);
    if (Text* t = FirstText(*clone)) t->SetText(text);
    return clone;
}

}  // namespace arena
