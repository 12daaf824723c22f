/*
 * Scans the world on each call, skipping templates and dying objects, so no pointer is cached
 * here.
 */
#include "src/combat/gameplay_hud.h"

#include "engine/scene/world.h"

namespace arena {

ARENA_REGISTER(GameplayHud)

GameplayHud* GameplayHud::Find() {
    for (GameplayHud* hud : World::Get().FindAllOfType<GameplayHud>())
        if (!hud->Object().IsDestroying() && !hud->Object().IsTemplate()) return hud;
    return nullptr;
}

}  // namespace arena
