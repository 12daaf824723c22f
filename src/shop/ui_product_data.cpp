/*
 * Shows one product and passes buy clicks on to it. OnFrame watches the `productData` pointer and
 * calls the virtual UpdateData when it changes, so assigning the field is enough to refresh texts
 * and images. The buy button is not watched: UpdateBuyButtonInteractable has to be called for it.
 * A purchase's outcome comes back through BuyResult to the owning list, which then refreshes its
 * entries.
 */
#include "src/shop/ui_product_data.h"

#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/ui/button.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "src/data/base_product_data.h"
#include "src/shop/ui_product_list.h"

namespace arena {

void UIProductData::Describe(Fields<UIProductData>& f) {
    f("textTitle", &UIProductData::textTitle);
    f("textDescription", &UIProductData::textDescription);
    f("textPrice", &UIProductData::textPrice);
    f("iconImage", &UIProductData::iconImage);
    f("previewImage", &UIProductData::previewImage);
    f("buyButton", &UIProductData::buyButton);
    f("textBuy", &UIProductData::textBuy);
    f("buyText", &UIProductData::buyText);
    f("ownedText", &UIProductData::ownedText);
    f("tooLittleText", &UIProductData::tooLittleText);
    f("productData", &UIProductData::productData);
    f("list", &UIProductData::list);
}

ARENA_REGISTER(UIProductData)

ARENA_CALLS(UIProductData) {
    calls("OnClickBuy", static_cast<void (UIProductData::*)()>(&UIProductData::OnClickBuy));
}

void UIProductData::OnFrame() {
    // Compares pointers only: new values inside the same product do not trigger a refresh. Both
    // start null, so an entry that never gets a product keeps its authored texts.
    if (productData == dirtyProductData) return;
    UpdateData();
    dirtyProductData = productData;
}

namespace {

/// A product without a picture shows the frame behind, not a blank white rectangle.
void ShowTexture(RawImage* image, const AssetPath& path) {
    if (!image) return;
    image->SetTexturePath(path);
    image->SetEnabled(!path.Empty());
}

}  // namespace

void UIProductData::UpdateData() {
    const BaseProductData* p = productData;
    if (Text* t = textTitle.Get()) t->SetText(p ? p->GetTitle() : "");
    if (Text* t = textDescription.Get()) t->SetText(p ? p->GetDescription() : "");
    if (Text* t = textPrice.Get()) t->SetText(p ? p->GetPriceText() : "");
    ShowTexture(iconImage.Get(), p ? p->iconTexture : AssetPath{});
    ShowTexture(previewImage.Get(), p ? p->previewTexture : AssetPath{});
}

void UIProductData::UpdateBuyButtonInteractable() {
    Button* button = buyButton.Get();
    // Without a product the button keeps its current state and caption.
    if (!button || !productData) return;
    const bool canBuy = productData->CanBuy();
    button->SetInteractable(canBuy);
    // Ownership is not worked out at this level, so a product that cannot be bought reads
    // `tooLittleText` here; UIInGameProductData writes the caption again with the real value.
    if (Text* t = textBuy.Get()) t->SetText(BuyCaption(canBuy, false));
}

std::string UIProductData::BuyCaption(bool canBuy, bool owned) const {
    if (canBuy) return buyText;
    return owned ? ownedText : tooLittleText;
}

void UIProductData::OnClickBuy() {
    if (!productData) return;
    // The callback holds a Ref, not `this`, and checks it, so an outcome that arrives after the
    // entry is gone is dropped.
    productData->Buy([ref = Ref<UIProductData>(this)](bool success, const std::string& message) {
        if (UIProductData* self = ref.Get()) self->BuyResult(success, message);
    });
}

void UIProductData::BuyResult(bool success, const std::string& errorMessage) {
    UIProductList* owner = list.Get();
    // The link is set by UIProductList::SetupUIProductData; without it the purchase still runs but
    // its outcome is not reported.
    if (!owner) return;
    owner->ReportPurchase(success, errorMessage);
    // Comes after the report, so the buttons also reflect whatever the purchase handlers changed.
    owner->UpdateBuyButtonsInteractable();
}

}  // namespace arena
