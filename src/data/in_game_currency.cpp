/*
 * Invokes ARENA_REGISTER for both currency records, the amount and the setting.
 */
#include "src/data/in_game_currency.h"

namespace arena {

ARENA_REGISTER(InGameCurrency)
ARENA_REGISTER(InGameCurrencySetting)

}  // namespace arena
