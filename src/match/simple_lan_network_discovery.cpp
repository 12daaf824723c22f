/*
 * Relays each broadcast a discovery component hears to one event shared by the whole process, so a
 * listener needs no pointer to the component.
 */
#include "src/match/simple_lan_network_discovery.h"

#include <memory>

#include "src/core/static_reset.h"

namespace arena {

ARENA_REGISTER(SimpleLanNetworkDiscovery)

namespace {

// Held by pointer so a test reset can drop every subscription at once.
std::unique_ptr<SimpleLanNetworkDiscovery::BroadcastEvent>& ReceivedEvent() {
    // Built on the first call, so code running during static initialization can already subscribe.
    static auto event = std::make_unique<SimpleLanNetworkDiscovery::BroadcastEvent>();
    return event;
}

// The reset destroys the old event, so a reference taken before it must not be used afterwards.
[[maybe_unused]] const bool resetRegistered = StaticResets::Add(
    [] { ReceivedEvent() = std::make_unique<SimpleLanNetworkDiscovery::BroadcastEvent>(); });

}  // namespace

SimpleLanNetworkDiscovery::BroadcastEvent& SimpleLanNetworkDiscovery::onReceivedBroadcast() {
    return *ReceivedEvent();
}

void SimpleLanNetworkDiscovery::OnReceivedBroadcast(const std::string& fromAddress, const std::string& data) {
    ReceivedEvent()->Raise(fromAddress, data);
}

}  // namespace arena
