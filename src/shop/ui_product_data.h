#pragma once
// UIProductData: one entry of a shop list. Its texts follow its product (refreshed when the
// product changes); its buy button is refreshed by the list, and says why it cannot be pressed.

#include <string>

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class BaseProductData;
class Button;
class RawImage;
class Text;
class UIProductList;

class UIProductData : public SceneComponent {
    ARENA_OBJECT(UIProductData, SceneComponent)
public:
    Ref<Text> textTitle;
    Ref<Text> textDescription;
    Ref<Text> textPrice;
    Ref<RawImage> iconImage;
    Ref<RawImage> previewImage;
    Ref<Button> buyButton;
    Ref<Text> textBuy;                         ///< the buy button's caption: `buyText`, or why not
    std::string buyText = "Buy";               ///< caption while the product can be bought
    std::string ownedText = "Owned";           ///< caption of a product bought that is sold once
    std::string tooLittleText = "Too little";  ///< caption while the price cannot be paid
    BaseProductData* productData = nullptr;    ///< data assets outlive every screen
    Ref<UIProductList> list;

    /// Shows the product's texts and textures, or empties them without a product.
    virtual void UpdateData();
    /// The buy button is interactable exactly when the product can be bought.
    virtual void UpdateBuyButtonInteractable();
    virtual void OnClickBuy();
    void BuyResult(bool success, const std::string& errorMessage);

    static void Describe(Fields<UIProductData>& f);

protected:
    /// Shows a changed product; derived entries run this first.
    void OnFrame() override;
    /// The caption of a buy button: buy, owned, or too little to pay.
    std::string BuyCaption(bool canBuy, bool owned) const;

private:
    BaseProductData* dirtyProductData = nullptr;
};

}  // namespace arena
