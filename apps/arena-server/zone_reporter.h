#pragma once
// ZoneReporter: the battle royale's phases on the event lines. One `event=phase` line per phase
// the island's gameplay manager enters, and an `event=zone` line with the zone's centre and radius
// (and the circle it shrinks to) at each phase and once a second while it shrinks. Silent on maps
// without a battle-royale manager.

#include <cstdint>

#include "engine/scene/scene_component.h"

namespace arena {

class BRGameplayManager;

namespace server {

/// The phase's name as the event lines print it ("WaitingForPlayers", "Shrinking", ...).
const char* PhaseName(int32_t state);

class ZoneReporter : public SceneComponent {
    ARENA_OBJECT(ZoneReporter, SceneComponent)
protected:
    void OnFrame() override;

private:
    void EmitZone(const BRGameplayManager& zone);

    int32_t lastState = -1;  ///< -1 before a battle-royale manager has been seen
    double nextZoneAt = 0;
};

}  // namespace server
}  // namespace arena
