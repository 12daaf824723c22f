#pragma once
// GameNetworkDiscovery: the discovery component placed in the game's scenes; it adds nothing to
// SimpleLanNetworkDiscovery.

#include "src/match/simple_lan_network_discovery.h"

namespace arena {

class GameNetworkDiscovery : public SimpleLanNetworkDiscovery {
    ARENA_OBJECT(GameNetworkDiscovery, SimpleLanNetworkDiscovery)
};

}  // namespace arena
