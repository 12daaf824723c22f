/*
 * Extends the base entry with a row of controls per currency. Both update methods run the base
 * version first, then fill in the PriceUI rows from the same product, and do nothing more if it is
 * not an in-game product. A click on a row's button goes to OnClickBuy with that currency's id,
 * and the outcome returns through the base BuyResult.
 */
#include "src/shop/ui_in_game_product_data.h"

#include "engine/base/log.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "src/data/in_game_product_data.h"
#include "src/data/item_data.h"
#include "src/data/monetization_manager.h"

namespace arena {

void PriceUI::Describe(Fields<PriceUI>& f) {
    f("currencyId", &PriceUI::currencyId);
    f("textPrice", &PriceUI::textPrice);
    f("buyButton", &PriceUI::buyButton);
    f("textBuy", &PriceUI::textBuy);
}

void UIInGameProductData::Describe(Fields<UIInGameProductData>& f) {
    f("priceUIs", &UIInGameProductData::priceUIs);
    f("noPriceText", &UIInGameProductData::noPriceText);
}

ARENA_REGISTER(PriceUI)
ARENA_REGISTER(UIInGameProductData)

ARENA_CALLS(UIInGameProductData) {
    // The cast picks the overload that takes a currency id; it has its own call name because
    // "OnClickBuy" is the base entry's call without an argument.
    calls("OnClickBuyWith",
          static_cast<void (UIInGameProductData::*)(const std::string&)>(&UIInGameProductData::OnClickBuy));
}

namespace {

/// Bought, and sold only once: what keeps the buttons off whatever the balances are.
bool IsOwned(const InGameProductData& p) {
    // An ItemData counts as sold once even when canBuyOnlyOnce is false; other products need the
    // flag.
    return p.IsBought() && (p.canBuyOnlyOnce || dynamic_cast<const ItemData*>(&p) != nullptr);
}

}  // namespace

const InGameProductData* UIInGameProductData::InGameProduct() const {
    // The cast of a null pointer is null, so an entry without a product logs the warning as well.
    const auto* p = dynamic_cast<const InGameProductData*>(productData);
    if (!p) Log::Warning("[UIInGameProductData] productData is not InGameProductData");
    return p;
}

void UIInGameProductData::UpdateData() {
    UIProductData::UpdateData();
    const InGameProductData* p = InGameProduct();
    if (!p) return;
    for (const PriceUI& price : priceUIs)
        if (Text* t = price.textPrice.Get()) t->SetText(p->GetPriceText(price.currencyId));
}

void UIInGameProductData::UpdateBuyButtonInteractable() {
    UIProductData::UpdateBuyButtonInteractable();
    const InGameProductData* p = InGameProduct();
    if (!p) return;
    const bool owned = IsOwned(*p);
    // Must follow the base call, which has just set this button's state and written a caption with
    // owned as false. A bought one-time product would otherwise read `tooLittleText` instead of
    // `ownedText`.
    if (Button* b = buyButton.Get(); b && textBuy) textBuy->SetText(BuyCaption(b->Interactable(), owned));
    for (const PriceUI& price : priceUIs) {
        Button* button = price.buyButton.Get();
        if (!button) continue;
        const bool canBuy = p->CanBuy(price.currencyId);
        button->SetInteractable(canBuy);
        // A currency missing from the prices shows `noPriceText`, even for an owned product. With
        // a price, the caption depends on canBuy first, then on owned.
        if (Text* t = price.textBuy.Get())
            t->SetText(p->Prices().Contains(price.currencyId) ? BuyCaption(canBuy, owned) : noPriceText);
    }
}

void UIInGameProductData::OnClickBuy() {
    UIProductData::OnClickBuy();
}

void UIInGameProductData::OnClickBuy(const std::string& currencyId) {
    const InGameProductData* p = InGameProduct();
    if (!p) return;
    p->Buy(currencyId, [ref = Ref<UIInGameProductData>(this)](bool success, const std::string& message) {
        if (UIInGameProductData* self = ref.Get()) self->BuyResult(success, message);
    });
}

}  // namespace arena
