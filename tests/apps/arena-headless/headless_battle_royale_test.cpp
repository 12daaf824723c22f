// The headless fighter's way into the safe zone, by phase.

#include <gtest/gtest.h>

#include "apps/arena-headless/headless_behaviour.h"
#include "engine/scene/scene_object.h"
#include "src/battleroyale/br_gameplay_manager.h"
#include "tests/support/engine_test.h"

namespace arena::headless {
namespace {

class HeadlessZoneEscape : public testing::EngineTest {};

TEST_F(HeadlessZoneEscape, HeadsForTheZoneOrTheCircleItShrinksToAndStopsWellInside) {
    auto* zone = SceneObject::Create("Gameplay")->AddComponent<BRGameplayManager>();
    // The current circle: centre (0, 0), radius 50; while shrinking, towards (30, 0) radius 10.
    zone->currentCenterPosition.Store({0, 0, 0});
    zone->currentRadius.Store(50);
    zone->nextCenterPosition.Store({30, 0, 0});
    zone->nextRadius.Store(10);
    struct Case {
        BRState state;
        Vector3 at;
        Vector2 way;
    };
    const Case cases[] = {
        {BRState::WaitingForFirstCircle, {200, 0, 0}, {0, 0}},  // no zone yet, though outside
        {BRState::ShrinkDelaying, {100, 0, 0}, {-1, 0}},
        {BRState::ShrinkDelaying, {0, 5, 10}, {0, 0}},   // inside; height does not count
        {BRState::ShrinkDelaying, {0, 0, -46}, {0, 1}},  // inside, but at the edge
        {BRState::Shrinking, {0, 0, 0}, {1, 0}},         // inside now, not in the next one
        {BRState::Shrinking, {31, 0, 1}, {0, 0}},
        {BRState::LastCircle, {0, 0, 80}, {0, -1}},
    };
    for (const Case& c : cases) {
        zone->currentState.Store(c.state);
        const Vector2 way = ZoneEscape(*zone, c.at);
        EXPECT_NEAR(way.x, c.way.x, 1e-4f) << static_cast<int>(c.state) << " at " << c.at.x << "," << c.at.z;
        EXPECT_NEAR(way.y, c.way.y, 1e-4f) << static_cast<int>(c.state) << " at " << c.at.x << "," << c.at.z;
    }
    zone->currentState.Store(BRState::LastCircle);
    zone->currentRadius.Store(0);
    EXPECT_EQ(ZoneEscape(*zone, {80, 0, 0}), Vector2::Zero()) << "an empty zone has no inside to reach";
}

}  // namespace
}  // namespace arena::headless
