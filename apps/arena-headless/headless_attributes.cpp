// Stat points: the fighter buys an attribute with each one, as a player does on the HUD's offer
// (three cards dealt by weight, one chosen), through the character's spend-stat-point command.

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "apps/arena-headless/headless_behaviour.h"
#include "apps/arena-headless/headless_client.h"
#include "engine/base/random.h"
#include "src/combat/character_entity.h"
#include "src/combat/gameplay_manager.h"
#include "src/rewards/weighted_randomizer.h"

namespace arena::headless {

std::vector<std::string> DealAttributeOffers(const OrderedMap<std::string, CharacterAttributes*>& attributes,
                                             size_t count) {
    std::vector<std::pair<std::string, int>> table;
    for (const auto& [name, attribute] : attributes)
        if (attribute != nullptr) table.emplace_back(name, attribute->randomWeight);
    std::vector<std::string> offers;
    while (offers.size() < count && !table.empty()) {
        const std::string drawn = WeightedRandomizer<decltype(table)>::From(table).TakeOne();
        std::erase_if(table, [&](const auto& entry) { return entry.first == drawn; });
        offers.push_back(drawn);
    }
    return offers;
}

void HeadlessBehaviour::SpendStatPoints(CharacterEntity& me, double now) {
    if (me.statPoint.Get() <= 0 || now < nextAttributeAt) return;
    const GameplayManager* gameplay = GameplayManager::Singleton();
    if (gameplay == nullptr) return;
    const std::vector<std::string> offers = DealAttributeOffers(gameplay->attributes, attributeOffers);
    if (offers.empty()) return;
    const std::string& chosen =
        offers[static_cast<size_t>(Random::Range(0, static_cast<int>(offers.size())))];
    const int32_t held = me.statPoint.Get();  // on a host the command takes the point at once
    me.CmdAddAttribute(chosen);
    // The HUD deals new cards a moment after a purchase; the server has taken the point by then.
    nextAttributeAt = now + attributeDelay;
    Emit(fmt::format("event=attribute name={} stat_points={}", Token(chosen), held));
}

}  // namespace arena::headless
