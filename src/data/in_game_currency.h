#pragma once
// Currency amounts and the registered currencies they refer to.

#include <cstdint>
#include <string>

#include "engine/reflect/fields.h"

namespace arena {

/// An amount of one currency: a price, a package grant or a reward.
struct InGameCurrency {
    ARENA_RECORD(InGameCurrency, void)
public:
    std::string id;      ///< currency id ("COIN"); must be registered to have a balance
    int32_t amount = 0;  ///< a price or a grant

    friend bool operator==(const InGameCurrency&, const InGameCurrency&) = default;

    static void Describe(Fields<InGameCurrency>& f);
};

/// One registered currency, authored on the MonetizationManager.
struct InGameCurrencySetting {
    ARENA_RECORD(InGameCurrencySetting, void)
public:
    std::string id;           ///< registry key and suffix of the balance's store key
    int32_t startAmount = 0;  ///< balance reported while nothing is stored for this currency
    std::string name;         ///< display name
    std::string symbol;       ///< appended to price texts without a separator

    friend bool operator==(const InGameCurrencySetting&, const InGameCurrencySetting&) = default;

    static void Describe(Fields<InGameCurrencySetting>& f);
};

}  // namespace arena
