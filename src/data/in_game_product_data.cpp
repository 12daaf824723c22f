/*
 * Prices, sells and records a product against the store that MonetizationManager hands out. A
 * purchase tests CanBuy, charges the balances, records the id through the virtual AddPurchasedItem
 * and only then runs the callback. CanBuy and Buy walk the same cached price map in the same
 * order, so they agree on what can be paid. Without a manager CanBuy and IsBought answer false,
 * and the changes to the bought-items record log a warning and do nothing.
 */
#include "src/data/in_game_product_data.h"

#include "engine/base/format.h"
#include "engine/base/log.h"
#include "engine/scene/ref_fields.h"
#include "src/data/monetization_manager.h"

namespace arena {

void InGameProductData::Describe(Fields<InGameProductData>& f) {
    f("title", &InGameProductData::title);
    f("description", &InGameProductData::description);
    f("pricesOption", &InGameProductData::pricesOption);
    f("price", &InGameProductData::price);
    f("prices", &InGameProductData::prices);
    f("canBuyOnlyOnce", &InGameProductData::canBuyOnlyOnce);
}

ARENA_REGISTER(InGameProductData)

namespace {

const char* const kNotAvailable = "N/A";

std::string FormatPrice(int32_t amount, const InGameCurrencySetting& currency) {
    return text::FormatN0(amount) + currency.symbol;
}

/// The store, or null with a warning (no manager has been created yet).
BaseMonetizationSave* StoreFor(const char* operation, const std::string& productId) {
    BaseMonetizationSave* save = MonetizationManager::Save();
    if (!save) Log::Warning("{} of '{}': no MonetizationManager exists yet", operation, productId);
    return save;
}

}  // namespace

std::string InGameProductData::GetId() const {
    return Name();
}

// Builds the map once: a main price of COIN 100 with further entries GEM 5 and COIN 80 gives COIN
// 80, GEM 5. Later edits to `price` or `prices` are not seen, so they must be final before the
// first call.
const InGameProductData::PriceMap& InGameProductData::Prices() const {
    if (!cachePrices) {
        PriceMap map;
        map.Set(price.id, price.amount);
        for (const InGameCurrency& p : prices) map.Set(p.id, p.amount);
        cachePrices = std::move(map);
    }
    return *cachePrices;
}

std::string InGameProductData::GetPriceText() const {
    const InGameCurrencySetting* currency = MonetizationManager::Currencies().Find(price.id);
    return currency ? FormatPrice(price.amount, *currency) : kNotAvailable;
}

std::string InGameProductData::GetPriceText(const std::string& currencyId) const {
    const int32_t* amount = Prices().Find(currencyId);
    const InGameCurrencySetting* currency = MonetizationManager::Currencies().Find(currencyId);
    return amount && currency ? FormatPrice(*amount, *currency) : kNotAvailable;
}

bool InGameProductData::CanBuy() const {
    BaseMonetizationSave* save = MonetizationManager::Save();
    if (!save) return false;
    bool result = false;
    switch (pricesOption) {
        case PricesOption::Alternative:
            for (const auto& [id, amount] : Prices()) {
                if (save->GetCurrency(id) >= amount) {
                    result = true;
                    break;
                }
            }
            break;
        case PricesOption::Requisite:
            // Starts true and falls at the first shortfall; a currency occurs once in the map, so
            // testing the entries one by one is enough.
            result = true;
            for (const auto& [id, amount] : Prices()) {
                if (save->GetCurrency(id) < amount) {
                    result = false;
                    break;
                }
            }
            break;
    }
    // Asks the virtual BuyOnlyOnce rather than the field, because ItemData answers true whatever
    // the asset says.
    if (BuyOnlyOnce() && IsBought()) result = false;
    return result;
}

bool InGameProductData::CanBuy(const std::string& currencyId) const {
    // The currency is ignored here: a Requisite product is paid in all its currencies or not at
    // all.
    if (pricesOption == PricesOption::Requisite) return CanBuy();
    if (BuyOnlyOnce() && IsBought()) return false;
    const int32_t* amount = Prices().Find(currencyId);
    if (!amount) return false;
    BaseMonetizationSave* save = MonetizationManager::Save();
    return save && save->GetCurrency(currencyId) >= *amount;
}

// Needs an existing store, which a passed CanBuy establishes in both Buy overloads. An amount of
// 30 becomes 4294967266 unsigned and -30 after the cast.
void InGameProductData::Charge(const std::string& currencyId, int32_t amount) const {
    // Negated without overflow; the balances were tested just before, so the result is not needed.
    const auto negated = static_cast<int32_t>(0u - static_cast<uint32_t>(amount));
    (void)MonetizationManager::Save()->AddCurrency(currencyId, negated);
}

void InGameProductData::Buy(BuyCallback callback) const {
    if (!CanBuy()) {
        if (callback) callback(false, CannotBuyMessage);
        return;
    }
    BaseMonetizationSave* save = MonetizationManager::Save();
    switch (pricesOption) {
        case PricesOption::Alternative:
            // Repeats CanBuy's test to find the payer: with prices COIN 100 and GEM 5 and balances
            // of 60 and 9, COIN is passed over and GEM is charged 5.
            for (const auto& [id, amount] : Prices()) {
                if (save->GetCurrency(id) >= amount) {
                    Charge(id, amount);
                    break;
                }
            }
            break;
        case PricesOption::Requisite:
            // CanBuy has already checked every balance, so no entry is charged while another falls
            // short.
            for (const auto& [id, amount] : Prices()) Charge(id, amount);
            break;
    }
    // Virtual, so a package also grants its currencies and contents at this step.
    AddPurchasedItem();
    if (callback) callback(true, "");
}

void InGameProductData::Buy(const std::string& currencyId, BuyCallback callback) const {
    if (pricesOption == PricesOption::Requisite) {
        Buy(std::move(callback));
        return;
    }
    if (!CanBuy(currencyId)) {
        if (callback) callback(false, CannotBuyMessage);
        return;
    }
    // Find cannot return null here, since CanBuy(currencyId) returns true only after finding the
    // entry.
    Charge(currencyId, *Prices().Find(currencyId));
    AddPurchasedItem();
    if (callback) callback(true, "");
}

bool InGameProductData::IsBought() const {
    BaseMonetizationSave* save = MonetizationManager::Save();
    return save && save->GetPurchasedItems().Contains(GetId());
}

void InGameProductData::AddPurchasedItem() const {
    if (BaseMonetizationSave* save = StoreFor("AddPurchasedItem", GetId())) save->AddPurchasedItem(GetId());
}

void InGameProductData::RemovePurchasedItem() const {
    if (BaseMonetizationSave* save = StoreFor("RemovePurchasedItem", GetId()))
        save->RemovePurchasedItem(GetId());
}

}  // namespace arena
