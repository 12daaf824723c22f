#pragma once
// SimpleLanNetworkDiscovery: the LAN discovery component of the network manager's object. Every
// broadcast heard while listening is raised once on the process-wide onReceivedBroadcast event,
// which the LAN list screen follows.

#include <string>

#include "engine/base/event.h"
#include "engine/net/lan_broadcast_discovery.h"

namespace arena {

class SimpleLanNetworkDiscovery : public LanBroadcastDiscovery {
    ARENA_OBJECT(SimpleLanNetworkDiscovery, LanBroadcastDiscovery)
public:
    using BroadcastEvent = Event<const std::string&, const std::string&>;

    /// (sender address, broadcast text) of each broadcast heard. Handlers may stop or restart the
    /// discovery; they must not destroy its object.
    static BroadcastEvent& onReceivedBroadcast();

protected:
    void OnReceivedBroadcast(const std::string& fromAddress, const std::string& data) override;
};

}  // namespace arena
