#pragma once
// UIInGameCurrency: an amount of a currency with the currency's name and symbol ("Coins 1,500 ¢"),
// refreshed every frame; "N/A" for a currency that is not registered.

#include <string>

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "src/data/in_game_currency.h"

namespace arena {

class Text;

class UIInGameCurrency : public SceneComponent {
    ARENA_OBJECT(UIInGameCurrency, SceneComponent)
public:
    Ref<Text> textCurrencyAmount;
    InGameCurrency currency;  ///< the id and the amount shown
    /// {0} the amount with digit grouping, {1} the currency's name, {2} its symbol.
    std::string displayFormat = "{1} {0} {2}";

    /// The text the widget shows for `currency` now.
    std::string CurrencyText() const;

    static void Describe(Fields<UIInGameCurrency>& f);

protected:
    void OnFrame() override;
};

}  // namespace arena
