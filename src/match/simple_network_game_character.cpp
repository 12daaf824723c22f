/*
 * Registers SimpleNetworkGameCharacter; its IsDead override is inline in the header.
 */
#include "src/match/simple_network_game_character.h"

namespace arena {

ARENA_REGISTER(SimpleNetworkGameCharacter)

}  // namespace arena
