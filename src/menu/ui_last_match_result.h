#pragma once
// UILastMatchResult: the panel the menu shows when it comes back after a match that earned a
// reward: the rank reached and one line per currency and item of the reward, currencies first.
// The menu scene's MatchRewardHandler shows it before crediting the reward, once.

#include "engine/scene/ref.h"
#include "engine/scene/template_ref.h"
#include "src/rewards/match_reward_handler.h"
#include "src/ui/ui_base.h"

namespace arena {

class Text;
class Transform;
class UIInGameCurrency;
class UIProductData;

class UILastMatchResult : public UIBase, public MatchRewardView {
    ARENA_OBJECT(UILastMatchResult, UIBase)
public:
    TemplateRef<UIInGameCurrency> uiCurrencyTemplate;  ///< a reward line for a currency
    TemplateRef<UIProductData> uiProductTemplate;      ///< a reward line for an item
    Ref<Transform> container;                          ///< receives the reward lines
    Ref<Text> textRank;

    using UIBase::Show;
    /// Shows the panel with the pending reward (MatchRewardHandler's lastMatchRank and lastMatchReward).
    void Show() override;

    static void Describe(Fields<UILastMatchResult>& f);

private:
    /// A clone of the line's template under the container at scale 1; null without either.
    template <typename T>
    T* AddLine(const TemplateRef<T>& line);
};

}  // namespace arena
