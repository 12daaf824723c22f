#pragma once
// BaseProductData: anything the shop lists. Concrete products say how they are priced and bought.

#include <functional>
#include <string>

#include "engine/reflect/data_asset.h"

namespace arena {

class BaseProductData : public DataAsset {
    ARENA_OBJECT(BaseProductData, DataAsset)
public:
    /// Reports a purchase: success, and a message for the player ("" on success). May be empty.
    using BuyCallback = std::function<void(bool success, const std::string& message)>;

    AssetPath iconTexture;     ///< shown in shop lists
    AssetPath previewTexture;  ///< shown in the shop's detail view

    virtual std::string GetId() const = 0;
    virtual std::string GetTitle() const = 0;
    virtual std::string GetDescription() const = 0;
    virtual std::string GetPriceText() const = 0;
    virtual bool CanBuy() const = 0;
    virtual void Buy(BuyCallback callback) const = 0;

    static void Describe(Fields<BaseProductData>& f);
};

}  // namespace arena
