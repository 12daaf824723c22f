#pragma once
// SimpleNetworkGameCharacter: a scored character with nothing but the base's synced name and
// counters. The player and bot object of SimpleNetworkGameManager until the fighting character
// exists; tests use it too.

#include "src/match/base_network_game_character.h"

namespace arena {

class SimpleNetworkGameCharacter : public BaseNetworkGameCharacter {
    ARENA_OBJECT(SimpleNetworkGameCharacter, BaseNetworkGameCharacter)
public:
    bool dead = false;  ///< what IsDead answers; local to each process, not replicated

    bool IsDead() const override { return dead; }
};

}  // namespace arena
