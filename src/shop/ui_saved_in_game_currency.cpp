/*
 * Copies the saved balance into the widget found on the same object, overwriting the widget's id
 * and amount each frame.
 */
#include "src/shop/ui_saved_in_game_currency.h"

#include "engine/scene/ref_fields.h"
#include "src/data/base_monetization_save.h"
#include "src/data/monetization_manager.h"
#include "src/shop/ui_in_game_currency.h"

namespace arena {

void UISavedInGameCurrency::Describe(Fields<UISavedInGameCurrency>& f) {
    f("currencyId", &UISavedInGameCurrency::currencyId);
}

ARENA_REGISTER(UISavedInGameCurrency)

void UISavedInGameCurrency::OnCreate() {
    uiInGameCurrency.Reset(Object().GetComponent<UIInGameCurrency>());
}

void UISavedInGameCurrency::OnFrame() {
    UIInGameCurrency* widget = uiInGameCurrency.Get();
    // An object without the widget is left alone.
    if (!widget) return;
    const BaseMonetizationSave* save = MonetizationManager::Save();
    widget->currency.id = currencyId;
    // Without a save the balance shows as 0.
    widget->currency.amount = save ? save->GetCurrency(currencyId) : 0;
}

}  // namespace arena
