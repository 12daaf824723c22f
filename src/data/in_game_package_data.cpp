/*
 * Records a bought package and walks its contents depth first, passing one chain of enclosing
 * packages down so that loops are noticed.
 */
#include "src/data/in_game_package_data.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/scene/ref_fields.h"
#include "src/data/monetization_manager.h"

namespace arena {

void InGamePackageData::Describe(Fields<InGamePackageData>& f) {
    f("currencies", &InGamePackageData::currencies);
    f("items", &InGamePackageData::items);
}

ARENA_REGISTER(InGamePackageData)

void InGamePackageData::AddPurchasedItem() const {
    std::vector<const InGamePackageData*> chain;
    Grant(chain);
}

void InGamePackageData::Grant(std::vector<const InGamePackageData*>& chain) const {
    chain.push_back(this);
    // The qualified call records this package's own id; an unqualified one would dispatch back to
    // the override above and recurse.
    InGameProductData::AddPurchasedItem();
    if (BaseMonetizationSave* save = MonetizationManager::Save())
        for (const InGameCurrency& c : currencies) (void)save->AddCurrency(c.id, c.amount);
    for (const InGameProductData* item : items) {
        if (!item) continue;
        // Nested packages go through Grant to keep the chain; their AddPurchasedItem would start
        // an empty one.
        const auto* package = dynamic_cast<const InGamePackageData*>(item);
        if (!package) {
            item->AddPurchasedItem();
        } else if (std::find(chain.begin(), chain.end(), package) != chain.end()) {
            Log::Error("Package '{}' contains itself (through '{}'); its contents are granted once",
                       package->GetId(), GetId());
        } else {
            package->Grant(chain);
        }
    }
    // Leaves just the enclosing packages in the chain, so one package in two separate branches is
    // granted in both.
    chain.pop_back();
}

}  // namespace arena
