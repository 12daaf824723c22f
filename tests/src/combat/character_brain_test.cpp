// CharacterBrain as the client players use it: the stuck-then-detour rule, the chase (close in,
// stand off or circle, fire only in reach and in sight) and the way out of danger first. The bot's
// use of it is stated in bot_entity_test.cpp.

#include "src/combat/character_brain.h"

#include <gtest/gtest.h>

#include "engine/base/random.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "src/combat/character_entity.h"
#include "tests/support/engine_test.h"

namespace arena::testing {
namespace {

class CharacterBrainTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        me = SceneObject::Create("Me")->AddComponent<CharacterEntity>();
        enemy = SceneObject::Create("Enemy")->AddComponent<CharacterEntity>();
        brain.settings = {.wanders = false, .chases = true, .slotRule = false, .detoursWhenStuck = true};
    }
    /// What the brain sees with the enemy `distance` ahead along +z (no reach is known: the
    /// fallback of 6 holds).
    Perception Seeing(float distance, bool clearShot) {
        enemy->GetTransform().SetPosition({0, 0, distance});
        Perception seen;
        seen.enemy = enemy;
        seen.distance = distance;
        seen.clearShot = clearShot;
        return seen;
    }
    Intents Think(const Perception& seen, double now) { return brain.Think(*me, seen, now, nullptr); }

    CharacterBrain brain;
    CharacterEntity* me = nullptr;
    CharacterEntity* enemy = nullptr;
};

TEST_F(CharacterBrainTest, AChaserClosesInStandsOffOrCirclesAndFiresOnlyInReachAndSight) {
    const struct {
        float distance;
        bool clearShot, strafes;
        Vector3 move;  ///< for a circler, only that it is sideways and not at the enemy
        bool fire;
    } cases[] = {
        {10, true, false, {0, 0, 1}, false},  // beyond reach: close in
        {5, true, false, {0, 0, 1}, true},    // in reach, beyond the stand-off (3.6): on, firing
        {3, true, false, {0, 0, 0}, true},    // within the stand-off: stand and fire
        {3, false, false, {0, 0, 1}, false},  // a wall between: no shot wasted, walk round or in
        {3, true, true, {1, 0, 0}, true},     // a circler goes round it
        {1, true, true, {1, 0, -1}, true},    // ... and backs off when too close
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.distance << " clear=" << c.clearShot << " strafes=" << c.strafes);
        brain.settings.strafes = c.strafes;
        const Intents intents = Think(Seeing(c.distance, c.clearShot), 0);
        EXPECT_EQ(intents.fire == Intents::Fire::Start, c.fire);
        EXPECT_TRUE(intents.atEnemy);
        if (!c.strafes) {
            EXPECT_NEAR(Vector3::Distance(intents.move, c.move), 0, 1e-4f);
        } else {
            EXPECT_NEAR(std::abs(intents.move.x), c.move.x / c.move.Magnitude(), 1e-4f) << "sideways";
            EXPECT_NEAR(intents.move.z, c.move.z / c.move.Magnitude(), 1e-4f);
        }
    }
}

TEST_F(CharacterBrainTest, AWayOutOfDangerComesFirstFiringAtWhoeverIsInReach) {
    for (const bool clearShot : {true, false}) {
        Perception seen = Seeing(4, clearShot);
        seen.escape = {-1, 0};
        const Intents intents = Think(seen, 0);
        EXPECT_NEAR(Vector3::Distance(intents.move, {-1, 0, 0}), 0, 1e-4f);
        EXPECT_EQ(intents.fire, Intents::Fire::Start) << "in reach, seen or not";
    }
    Perception far = Seeing(20, true);
    far.escape = {-1, 0};
    EXPECT_EQ(Think(far, 0).fire, Intents::Fire::Stop);
}

TEST_F(CharacterBrainTest, AWalkingBodyThatDoesNotMoveDetoursForAWhileThenGoesOn) {
    const struct { bool alongside, jumps; } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "alongside=" << c.alongside);
        // The stuck rule's defaults: under 0.3 units in a second is stuck, a detour holds 0.8 s.
        const BrainSettings chaser = brain.settings;
        brain = CharacterBrain{};
        brain.settings = chaser;
        brain.settings.detourAlongside = c.alongside;
        brain.settings.jumpOnDetour = c.jumps;
        me->GetTransform().SetPosition({});
        const Perception seen = Seeing(20, true);
        const Vector3 ahead{0, 0, 1};
        EXPECT_EQ(Think(seen, 0).move, ahead);
        // It walks: no detour however long.
        me->GetTransform().SetPosition({0, 0, 0.5f});
        EXPECT_EQ(Think(seen, 1.5).move, ahead);
        EXPECT_EQ(Think(seen, 2.4).move, ahead) << "not yet a second without moving";
        const Intents stuck = Think(seen, 2.6);
        EXPECT_NE(stuck.move, ahead);
        EXPECT_NEAR(stuck.move.Magnitude(), 1, 1e-4f);
        EXPECT_EQ(stuck.jump, c.jumps);
        if (c.alongside) {
            EXPECT_NEAR(stuck.move.z, 0, 1e-4f) << "along the obstacle";
        }
        const Intents held = Think(seen, 3.3);
        EXPECT_EQ(held.move, stuck.move) << "the detour holds";
        EXPECT_FALSE(held.jump) << "one hop a detour";
        EXPECT_EQ(Think(seen, 3.5).move, ahead) << "and then the way again";
    }
}

}  // namespace
}  // namespace arena::testing
