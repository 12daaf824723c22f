#pragma once
// InGamePackageData: a bundle. Buying it records the package, grants its currencies and records
// every contained product (a package inside a package grants its own contents too).

#include <vector>

#include "src/data/in_game_product_data.h"

namespace arena {

class InGamePackageData : public InGameProductData {
    ARENA_OBJECT(InGamePackageData, InGameProductData)
public:
    std::vector<InGameCurrency> currencies;  ///< granted when the package is recorded as bought
    std::vector<InGameProductData*> items;   ///< recorded as bought with it (null entries skipped)

    void AddPurchasedItem() const override;

    static void Describe(Fields<InGamePackageData>& f);

private:
    /// `chain`: the packages being granted around this one, so a package that contains itself
    /// (directly or not) is granted once instead of recursing forever.
    void Grant(std::vector<const InGamePackageData*>& chain) const;
};

}  // namespace arena
