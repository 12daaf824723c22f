/*
 * Deals attributes to cards by weighted draws without replacement. Random copies the names and
 * weights into a local table, then draws and removes one name per card. The table is rebuilt on
 * each call, so an attribute dealt last time can come up again.
 */
#include "src/hud/ui_random_attributes.h"

#include <string>
#include <utility>

#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "src/combat/gameplay_manager.h"
#include "src/hud/ui_gameplay.h"
#include "src/hud/ui_random_attribute.h"
#include "src/rewards/weighted_randomizer.h"

namespace arena {

void UIRandomAttributes::Describe(Fields<UIRandomAttributes>& f) {
    f("randomAttributes", &UIRandomAttributes::randomAttributes);
}

ARENA_REGISTER(UIRandomAttributes)

ARENA_CALLS(UIRandomAttributes) {
    calls("Random", &UIRandomAttributes::Random);
}

void UIRandomAttributes::SetUiGameplay(UIGameplay* hud) {
    for (const Ref<UIRandomAttribute>& r : randomAttributes)
        if (UIRandomAttribute* card = r.Get()) card->uiGameplay.Reset(hud);
}

void UIRandomAttributes::Random() {
    const GameplayManager* gameplay = GameplayManager::Singleton();
    if (gameplay == nullptr) return;
    std::vector<std::pair<std::string, int>> table;
    for (const auto& [name, attribute] : gameplay->attributes)
        if (attribute != nullptr) table.emplace_back(name, attribute->randomWeight);
    for (const Ref<UIRandomAttribute>& r : randomAttributes) {
        UIRandomAttribute* card = r.Get();
        // An unset card is skipped before the draw, so it uses up no attribute.
        if (card == nullptr) continue;
        if (table.empty()) break;
        // Built anew for each card because the table shrinks: once the 3 is taken from weights 3,
        // 1 and 1, the next draw sees only 1 and 1.
        const std::string name = WeightedRandomizer<decltype(table)>::From(table).TakeOne();
        std::erase_if(table, [&](const auto& entry) { return entry.first == name; });
        if (CharacterAttributes* const* found = gameplay->attributes.Find(name)) card->SetAttribute(*found);
    }
}

}  // namespace arena
