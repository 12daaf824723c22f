/*
 * Rebuilds the reward panel from the static rank and reward of MatchRewardHandler each time it is
 * shown. Show clears the container, writes the rank, then has AddLine clone one template per
 * currency and per item and fills in each clone's data. It only reads the pending reward, so
 * showing the panel again gives the same lines instead of adding to them.
 */
#include "src/menu/ui_last_match_result.h"

#include "engine/base/format.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/text.h"
#include "src/data/in_game_currency.h"
#include "src/data/in_game_product_data.h"
#include "src/shop/ui_in_game_currency.h"
#include "src/shop/ui_product_data.h"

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

void UILastMatchResult::Show() {
    UIBase::Show();
    if (Transform* parent = container.Get()) {
        // The loop walks a copy of the child list, so it does not depend on what Destroy does to
        // the parent's own list.
        const std::vector<Transform*> children = parent->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) World::Get().Destroy(&(*it)->Object());
    }
    // Opened with nothing pending (--screen result), it has no rank to tell.
    const int32_t rank = MatchRewardHandler::lastMatchRank;
    if (Text* t = textRank.Get()) t->SetText(rank > 0 ? text::FormatN0(rank) : "-");
    const AdsReward& reward = MatchRewardHandler::lastMatchReward;
    for (const InGameCurrency& c : reward.currencies)
        if (UIInGameCurrency* line = AddLine(uiCurrencyTemplate)) line->currency = c;
    // Null items get no line.
    for (InGameProductData* item : reward.items)
        if (item != nullptr)
            if (UIProductData* line = AddLine(uiProductTemplate)) line->productData = item;
}

template <typename T>
T* UILastMatchResult::AddLine(const TemplateRef<T>& line) {
    // Without a template or container the reward line is skipped, and the rest of the panel still
    // fills.
    if (!line || !container) return nullptr;
    T* clone = World::Get().Clone(*line.Get(), {}, Quaternion::Identity(), container.Get());
    clone->GetTransform().SetLocalScale({1, 1, 1});
    clone->Object().SetActive(true);
    return clone;
}

}  // namespace arena
