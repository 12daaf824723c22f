// BRBotEntity: wanders like any bot inside the zone, heads for the zone's centre outside it, and
// always once the last circle stands.

#include <gtest/gtest.h>

#include <cmath>

#include "src/battleroyale/br_bot_entity.h"
#include "tests/src/battleroyale/br_test.h"

namespace arena::testing {
namespace {

class BRBotEntityTest : public BattleRoyaleTest {
protected:
    void SetUp() override {
        BattleRoyaleTest::SetUp();
        BotEntity::SetFightsWithoutPlayers(true);
        steeringTemplate = World::Get().CreateTemplate("SteeringBot");
        steeringTemplate->AddComponent<NetIdentity>();
        steeringTemplate->AddComponent<BRBotEntity>();
        steeringTemplate->AddComponent<BRCharacterEntityExtra>();
    }
    /// A steering bot spawned while players gather, dropped once the first circle stands and put
    /// at `at`; returns the wander target it picks there (its first step in play picks one, the
    /// last pick being older than its interval).
    Vector3 TargetFrom(Vector3 at, float waitForFirstCircle = 1) {
        MakeBR({Circle({3, 0, 4}, 30, 1000, 10, 0)},
               [&](BRGameplayManager& m) { m.waitForFirstCircleDuration = waitForFirstCircle; });
        StartServer();
        server->RegisterTemplate("SteeringBot", steeringTemplate);
        auto* bot = World::Get().Clone(*steeringTemplate)->GetComponent<BRBotEntity>();
        EXPECT_TRUE(server->Spawn(&bot->Object()));
        server->RegisterCharacter(bot);
        Seconds(2.25);
        Extra(*bot).ServerCharacterSpawn();
        bot->TempTransform().SetPosition(at);
        Seconds(0.5);  // the frame of the drop switches it on after its physics steps
        return bot->TargetPosition();
    }
    SceneObject* steeringTemplate = nullptr;
};

float Across(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

TEST_F(BRBotEntityTest, OutsideTheZoneHeadsForItsCentre) {
    EXPECT_LE(Across(TargetFrom({200, 0, 0}), {3, 0, 4}), std::sqrt(2.0f) * BRBotEntity::kCentreScatter);
}

TEST_F(BRBotEntityTest, InsideTheZoneWandersNearby) {
    const Vector3 at{20, 0, 4};
    EXPECT_GT(Across(TargetFrom(at), {3, 0, 4}), 10) << "not drawn to the centre";
}

TEST_F(BRBotEntityTest, BeforeTheFirstCircleEveryoneIsOutsideButWanders) {
    const Vector3 at{200, 0, 0};
    EXPECT_GT(Across(TargetFrom(at, 30), {3, 0, 4}), 150);
}

}  // namespace
}  // namespace arena::testing
