/*
 * Keeps the one process-wide network pointer, which a registered static reset puts back to null
 * along with other statics.
 */
#include "src/rewards/ad_network.h"

#include "src/core/static_reset.h"

namespace arena {

namespace {
AdNetwork* current = nullptr;
[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { current = nullptr; });
}  // namespace

AdNetwork* AdNetwork::Current() {
    return current;
}

void AdNetwork::SetCurrent(AdNetwork* network) {
    current = network;
}

}  // namespace arena
