/*
 * Registers GameNetworkDiscovery; all its behavior is inherited from SimpleLanNetworkDiscovery.
 */
#include "src/match/game_network_discovery.h"

namespace arena {

ARENA_REGISTER(GameNetworkDiscovery)

}  // namespace arena
