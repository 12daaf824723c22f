/*
 * Rebuilds the widget's text from `currency` and `displayFormat` each frame, looking the currency
 * up by id every time, so a change to any of them shows without a notification.
 */
#include "src/shop/ui_in_game_currency.h"

#include <fmt/format.h>

#include "engine/base/format.h"
#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/scene/ref_fields.h"
#include "engine/ui/text.h"
#include "src/data/monetization_manager.h"

namespace arena {

void UIInGameCurrency::Describe(Fields<UIInGameCurrency>& f) {
    f("textCurrencyAmount", &UIInGameCurrency::textCurrencyAmount);
    f("currency", &UIInGameCurrency::currency);
    f("displayFormat", &UIInGameCurrency::displayFormat);
}

ARENA_REGISTER(UIInGameCurrency)

std::string UIInGameCurrency::CurrencyText() const {
    const InGameCurrencySetting* setting = MonetizationManager::Currencies().Find(currency.id);
    if (!setting) return "N/A";
    const std::string amount = text::FormatN0(currency.amount);
    try {
        // The format is authored data known only at run time, so a bad one throws here instead of
        // failing the build. The amount is already a string: a numeric specifier such as {0:d}
        // throws too.
        return fmt::format(fmt::runtime(displayFormat), amount, setting->name, setting->symbol);
    } catch (const fmt::format_error& e) {
        // An authored format that does not parse: say so once per text, show the plain form.
        static std::string lastBad;
        if (lastBad != displayFormat) {
            lastBad = displayFormat;
            Log::Error("[UIInGameCurrency] display format {} does not parse: {}", text::ForLog(displayFormat),
                       e.what());
        }
        // Name, amount, symbol: the same order as the default `displayFormat`.
        return fmt::format("{} {} {}", setting->name, amount, setting->symbol);
    }
}

void UIInGameCurrency::OnFrame() {
    if (Text* t = textCurrencyAmount.Get()) t->SetText(CurrencyText());
}

}  // namespace arena
