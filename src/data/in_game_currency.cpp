/*
 * Describes and registers two records that meet through `id`: an InGameCurrency amount names a
 * currency, and the InGameCurrencySetting with the same id supplies its symbol and start amount.
 */
#include "src/data/in_game_currency.h"

#include "engine/scene/ref_fields.h"

namespace arena {

void InGameCurrency::Describe(Fields<InGameCurrency>& f) {
    f("id", &InGameCurrency::id);
    f("amount", &InGameCurrency::amount);
}

ARENA_REGISTER(InGameCurrency)

void InGameCurrencySetting::Describe(Fields<InGameCurrencySetting>& f) {
    f("id", &InGameCurrencySetting::id);
    f("startAmount", &InGameCurrencySetting::startAmount);
    f("name", &InGameCurrencySetting::name);
    f("symbol", &InGameCurrencySetting::symbol);
}

ARENA_REGISTER(InGameCurrencySetting)

}  // namespace arena
