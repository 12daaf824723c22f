#pragma once
// BRBotEntity: a bot of the battle-royale mode. It fights like any bot, but heads for the safe
// zone's centre while it is outside the zone, and always once the last circle stands, so that
// the survivors meet and the match ends.

#include "src/combat/bot_entity.h"

namespace arena {

class BRBotEntity : public BotEntity {
    ARENA_OBJECT(BRBotEntity, BotEntity)
public:
    /// Scatter (world units) around the zone's centre, so bots do not all aim at one point.
    static constexpr float kCentreScatter = 1.0f;

    /// Share of a circle's radius a planning bot counts as inside, so it stands clear of the edge.
    static constexpr float kZoneMargin = 0.8f;

protected:
    Vector3 PickWanderTarget(Vector3 position) override;
    /// Into the circle the zone shrinks to next, as soon as it is known.
    Vector2 PlannedZoneWay(Vector3 position) const override;
};

}  // namespace arena
