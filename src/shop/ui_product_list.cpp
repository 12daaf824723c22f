/*
 * Builds the shop entries and keeps them in `uis`, keyed by product id. Cloned and hand-placed
 * entries both pass through SetupUIProductData, which links them to the list, sets their button
 * and records them; an entry that skips it gets no button refreshes and cannot report its
 * purchase. After a purchase, the entry calls ReportPurchase and then UpdateBuyButtonsInteractable
 * on this list.
 */
#include "src/shop/ui_product_list.h"

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/reflect/field_traits.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/world.h"
#include "src/data/base_product_data.h"
#include "src/shop/ui_product_data.h"

namespace arena {

void UIProductList::Describe(Fields<UIProductList>& f) {
    f("products", &UIProductList::products);
    f("entryTemplate", &UIProductList::entryTemplate);
    f("container", &UIProductList::container);
    f("uiProducts", &UIProductList::uiProducts);
    f("onPurchaseSuccessCalls", &UIProductList::onPurchaseSuccessCalls);
    f("onPurchaseFailCalls", &UIProductList::onPurchaseFailCalls);
}

ARENA_REGISTER(UIProductList)

void UIProductList::ListCalls(std::vector<std::pair<std::string, const std::vector<UiCall>*>>& out) const {
    // Hands out pointers to the members themselves, so they are valid only while this list exists.
    out.emplace_back("onPurchaseSuccessCalls", &onPurchaseSuccessCalls);
    out.emplace_back("onPurchaseFailCalls", &onPurchaseFailCalls);
}

void UIProductList::OnCreate() {
    // Clearing comes first, since it destroys the container's children and would take fresh clones
    // with them.
    ClearProducts();
    for (BaseProductData* p : products) AddProduct(p);
    for (const Ref<UIProductData>& ui : uiProducts)
        if (ui) SetupUIProductData(ui.Get());
}

void UIProductList::OnEnable() {
    UpdateBuyButtonsInteractable();
}

void UIProductList::ClearProducts() {
    uis.Clear();
    Transform* parent = container.Get();
    if (!parent) return;
    // Works on a copy of the child list, so destroying objects cannot disturb the loop.
    const std::vector<Transform*> children = parent->Children();
    for (Transform* child : children)
        if (!IsUIProductSceneObject(&child->Object())) World::Get().Destroy(&child->Object());
}

bool UIProductList::IsUIProductSceneObject(const SceneObject* go) const {
    for (const Ref<UIProductData>& ui : uiProducts)
        if (ui && &ui->Object() == go) return true;
    return false;
}

void UIProductList::AddProduct(BaseProductData* productData) {
    // Ids decide what is a duplicate: a second product object with an id already listed is
    // skipped.
    if (!productData || uis.Contains(productData->GetId())) return;
    if (!entryTemplate) {
        Log::Error("[UI Product List] {} has no entry template", text::ForLog(Object().Name()));
        return;
    }
    SceneObject* o = World::Get().Clone(*entryTemplate.Get(), container.Get());
    auto* entry = o ? o->GetComponent<UIProductData>() : nullptr;
    if (!entry) {
        Log::Error("[UI Product List] the entry template of {} has no UIProductData",
                   text::ForLog(Object().Name()));
        // Removes the unusable clone, which would otherwise stay in the container as a stray
        // object.
        if (o) World::Get().Destroy(o);
        return;
    }
    // Has to be set before SetupUIProductData, which turns away an entry without a product.
    entry->productData = productData;
    // The clone is shown even if the template itself is kept inactive.
    o->SetActive(true);
    SetupUIProductData(entry);
}

void UIProductList::SetupUIProductData(UIProductData* ui) {
    if (!ui) return;
    if (!ui->productData) {
        Log::Warning("[UI Product List] Some ui's product data is empty");
        return;
    }
    ui->list.Reset(this);
    ui->UpdateBuyButtonInteractable();
    uis.Set(ui->productData->GetId(), Ref<UIProductData>(ui));
}

bool UIProductList::RemoveProduct(const std::string& id) {
    const Ref<UIProductData>* found = id.empty() ? nullptr : uis.Find(id);
    if (!found) return false;
    // `found` points into the map, so the entry is read out before Remove takes the element away.
    UIProductData* entry = found->Get();
    uis.Remove(id);
    // The entry's object may already be gone; the id is still removed and the result is true.
    if (entry) World::Get().Destroy(&entry->Object());
    return true;
}

void UIProductList::UpdateBuyButtonsInteractable() {
    for (const auto& [id, ui] : uis)
        if (UIProductData* entry = ui.Get()) entry->UpdateBuyButtonInteractable();
}

void UIProductList::ReportPurchase(bool success, const std::string& errorMessage) {
    if (success) {
        onPurchaseSuccess();
        InvokeCalls(onPurchaseSuccessCalls, *this);
    } else {
        onPurchaseFail(errorMessage);
        InvokeCalls(onPurchaseFailCalls, *this, errorMessage);
    }
}

}  // namespace arena
