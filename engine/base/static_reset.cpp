/*
 * Keeps the registered callbacks in one list per phase and runs the lists in enum order.
 */
#include "engine/base/static_reset.h"

#include <array>
#include <vector>

namespace arena {
namespace {
using PhaseList = std::array<std::vector<std::function<void()>>, 3>;
PhaseList& Resets() {
    // Built on first use, so static initialisers in other files can register in any order.
    static PhaseList resets;
    return resets;
}
}  // namespace

bool StaticResets::Add(std::function<void()> reset, Phase phase) {
    Resets()[static_cast<size_t>(phase)].push_back(std::move(reset));
    return true;
}

void StaticResets::RunAll() {
    for (auto& phase : Resets())
        for (auto& r : phase) r();
}

}  // namespace arena
