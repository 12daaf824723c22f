#pragma once
// UIProductList: a shop list, one entry per product cloned from the entry template, plus entries
// placed by hand. Buys go through each product's Buy; the list reports the outcome on its events
// and refreshes every entry's buttons after each attempt, since balances changed.

#include <string>
#include <vector>

#include "engine/base/event.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "engine/scene/template_ref.h"
#include "engine/ui/ui_call.h"
#include "src/data/ordered_map.h"

namespace arena {

class BaseProductData;
class UIProductData;

class UIProductList : public SceneComponent, public UiCallSource {
    ARENA_OBJECT(UIProductList, SceneComponent)
public:
    std::vector<BaseProductData*> products;  ///< "@Product" references, listed in order
    TemplateRef<SceneObject> entryTemplate;  ///< an object with a UIProductData
    Ref<Transform> container;
    std::vector<Ref<UIProductData>> uiProducts;  ///< entries placed by hand (kept, not cloned)

    Event<> onPurchaseSuccess;
    /// The product's message ("Cannot buy item.").
    Event<const std::string&> onPurchaseFail;
    /// Authored calls after the events; the failure's calls get the message.
    std::vector<UiCall> onPurchaseSuccessCalls;
    std::vector<UiCall> onPurchaseFailCalls;

    void UpdateBuyButtonsInteractable();
    /// Clones an entry for `productData`; an empty product or one already listed is ignored.
    void AddProduct(BaseProductData* productData);
    /// Links an entry to this list under its product's id.
    void SetupUIProductData(UIProductData* ui);
    /// False for an empty or unknown id.
    bool RemoveProduct(const std::string& id);
    /// Empties the list, destroying every child of the container but the hand-placed entries.
    void ClearProducts();
    bool IsUIProductSceneObject(const SceneObject* go) const;

    /// Entries by product id, in the order added.
    const OrderedMap<std::string, Ref<UIProductData>>& UIs() const { return uis; }

    /// Raises the events and runs their calls; entries call it with their buy's outcome.
    void ReportPurchase(bool success, const std::string& errorMessage);

    void ListCalls(std::vector<std::pair<std::string, const std::vector<UiCall>*>>& out) const override;
    static void Describe(Fields<UIProductList>& f);

protected:
    void OnCreate() override;
    /// Balances change while the list is hidden (a match's reward, an ad): shown again, it refreshes.
    void OnEnable() override;

private:
    OrderedMap<std::string, Ref<UIProductData>> uis;
};

}  // namespace arena
