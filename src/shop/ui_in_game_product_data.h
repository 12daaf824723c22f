#pragma once
// UIInGameProductData: a shop entry of an in-game product with one price text and one buy
// button per currency it can be paid in.

#include <string>
#include <vector>

#include "engine/reflect/fields.h"
#include "engine/scene/ref.h"
#include "src/shop/ui_product_data.h"

namespace arena {

class InGameProductData;

/// One currency's price and buy button of an entry.
struct PriceUI {
    ARENA_RECORD(PriceUI, void)
public:
    std::string currencyId;
    Ref<Text> textPrice;
    Ref<Button> buyButton;
    Ref<Text> textBuy;  ///< the button's caption: the entry's buy text, or why not

    static void Describe(Fields<PriceUI>& f);
};

class UIInGameProductData : public UIProductData {
    ARENA_OBJECT(UIInGameProductData, UIProductData)
public:
    std::vector<PriceUI> priceUIs;
    std::string noPriceText = "-";  ///< caption of a currency the product is not sold for

    void UpdateData() override;
    void UpdateBuyButtonInteractable() override;
    void OnClickBuy() override;
    /// Pays in this currency; bound to that currency's buy button.
    void OnClickBuy(const std::string& currencyId);

    static void Describe(Fields<UIInGameProductData>& f);

private:
    /// The product as an in-game product; null (with the warning) for another kind.
    const InGameProductData* InGameProduct() const;
};

}  // namespace arena
