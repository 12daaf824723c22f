#pragma once
// InGameProductData: a product bought with in-game currency. Its id is its asset name, which is
// what the store's bought-items record holds, so product asset names are unique.
//
// Prices: `price` and then every entry of `prices`, in a map that keeps first-insertion order (an
// entry of `prices` overrides the amount of the same currency in place). Built on first use and
// never rebuilt. Alternative: any ONE currency of the map pays (the first that covers its amount
// is charged); Requisite: ALL entries are charged together.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/data/base_product_data.h"
#include "src/data/in_game_currency.h"
#include "src/data/ordered_map.h"

namespace arena {

enum class PricesOption : int32_t { Alternative = 0, Requisite = 1 };

class InGameProductData : public BaseProductData {
    ARENA_OBJECT(InGameProductData, BaseProductData)
public:
    using PriceMap = OrderedMap<std::string, int32_t>;
    static constexpr const char* CannotBuyMessage = "Cannot buy item.";

    std::string title;
    std::string description;
    PricesOption pricesOption = PricesOption::Alternative;
    InGameCurrency price;                ///< main price; the only one GetPriceText() shows
    std::vector<InGameCurrency> prices;  ///< further prices in other currencies
    bool canBuyOnlyOnce = false;         ///< refuse once the id is in the bought-items record

    /// The asset name.
    std::string GetId() const override;
    std::string GetTitle() const override { return title; }
    std::string GetDescription() const override { return description; }
    /// The main price formatted "N0" followed by its symbol ("1,500$"); "N/A" for an unknown currency.
    std::string GetPriceText() const override;
    bool CanBuy() const override;
    /// Charges and records the purchase, then reports (true, ""); (false, "Cannot buy item.") and
    /// no change when CanBuy() is false.
    void Buy(BuyCallback callback) const override;

    virtual bool IsBought() const;
    virtual void AddPurchasedItem() const;
    virtual void RemovePurchasedItem() const;

    /// Price in one currency; "N/A" when it is not in the price map or not registered.
    std::string GetPriceText(const std::string& currencyId) const;
    /// Whether the price in this currency can be paid (Requisite products answer CanBuy()).
    bool CanBuy(const std::string& currencyId) const;
    /// Pays in this currency (Requisite products charge every entry, as Buy(callback)).
    void Buy(const std::string& currencyId, BuyCallback callback) const;

    /// The price map, currency id -> amount, in first-insertion order.
    const PriceMap& Prices() const;

    static void Describe(Fields<InGameProductData>& f);

protected:
    /// Whether a bought product is refused; items are always one-time purchases.
    virtual bool BuyOnlyOnce() const { return canBuyOnlyOnce; }

private:
    void Charge(const std::string& currencyId, int32_t amount) const;
    mutable std::optional<PriceMap> cachePrices;
};

}  // namespace arena
