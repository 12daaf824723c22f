/*
 * Registers the deathmatch rule, whose own overrides are inline in its header.
 */
#include "src/combat/death_match_network_game_rule.h"

namespace arena {

ARENA_REGISTER(DeathMatchNetworkGameRule)

}  // namespace arena
