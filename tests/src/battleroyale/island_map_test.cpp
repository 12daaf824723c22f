// The shipped island of the battle royale: the map itself (walls, terrain, areas one can stand on),
// its zone patterns and flights as the manager reads them, and a whole match's phases on the
// server with nobody in it: items placed when the gathering ends, the spawner shown while it
// flies, the zone drawn at its size, and the distance relevance in force.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/app/frame_loop.h"
#include "engine/assets/asset_database.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_manager.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/battleroyale/br_gameplay_manager.h"
#include "src/battleroyale/br_spawner_body.h"
#include "src/combat/pickup_entity.h"
#include "src/combat/power_up_entity.h"
#include "src/match/distance_relevance_setting.h"
#include "tests/support/engine_test.h"
#include "tests/support/test_support.h"

namespace arena::testing {
namespace {

/// Half the island's side: the shore walls stand just beyond it.
constexpr float kIslandHalf = 110;

float Flat(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

class IslandMapTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        (void)db.Load(SourceDir() / "assets");
        for (const std::string& e : db.Errors()) ADD_FAILURE() << e;
        server = SceneObject::Create("Server")->AddComponent<NetManager>();
        server->networkPort = 0;
        const AssetDatabase::SceneBuild build = db.BuildScene("TestIsland");
        for (const std::string& e : build.errors) ADD_FAILURE() << e;
        zone = BRGameplayManager::Singleton();
        ASSERT_NE(zone, nullptr);
    }
    /// Nothing solid just above the point, and something under it.
    static bool StandingRoom(Vector3 p) {
        std::vector<Collider*> found;
        const auto solid = [&](Vector3 at) {
            found = Physics::OverlapSphere(at, 0.2f);
            for (Collider* c : found)
                if (!c->IsTrigger()) return true;
            return false;
        };
        return !solid(p + Vector3{0, 0.35f, 0}) && solid(p - Vector3{0, 0.35f, 0});
    }
    AssetDatabase db;
    NetManager* server = nullptr;
    BRGameplayManager* zone = nullptr;
};

TEST_F(IslandMapTest, WalledTerrainAtSeveralHeightsAndEveryAreaIsStandingRoom) {
    int walls = 0;
    for (Collider* c : World::Get().FindAllOfType<Collider>()) {
        if (c->Object().Tag() != "Wall") continue;
        ++walls;
        EXPECT_FALSE(c->IsTrigger()) << c->Object().Name();
        EXPECT_NE(c->GetComponent<MeshRenderer>(), nullptr) << c->Object().Name();
    }
    EXPECT_GE(walls, 20) << "shore walls and cover";

    Physics::SyncTransforms();
    std::set<int> heights;
    for (const auto* areas :
         {&zone->characterSpawnAreas, &zone->powerUpSpawnAreas, &zone->pickupSpawnAreas}) {
        ASSERT_GE(areas->size(), 4u);
        for (const Ref<SpawnArea>& a : *areas) {
            ASSERT_TRUE(a);
            const Vector3 c = a->GetTransform().Position();
            heights.insert(static_cast<int>(std::lround(c.y)));
            const float hx = a->areaSizeX / 2, hz = a->areaSizeZ / 2;
            // Character areas stand a little above the ground, so that a spawn drops onto it.
            const float lift = areas == &zone->characterSpawnAreas ? 1.0f : 0.0f;
            for (const Vector3 corner : {Vector3{0, 0, 0}, Vector3{hx, 0, hz}, Vector3{-hx, 0, hz},
                                         Vector3{hx, 0, -hz}, Vector3{-hx, 0, -hz}}) {
                const Vector3 p = c + corner - Vector3{0, lift, 0};
                EXPECT_TRUE(StandingRoom(p))
                    << a->Object().Name() << " at " << p.x << ", " << p.y << ", " << p.z;
                EXPECT_LT(std::max(std::abs(p.x), std::abs(p.z)), kIslandHalf) << a->Object().Name();
            }
        }
    }
    EXPECT_GE(heights.size(), 4u) << "items wait on the ground and on blocks of several heights";
}

TEST_F(IslandMapTest, PatternsShrinkInsideEachOtherAndEveryFlightCrossesTheDropArea) {
    ASSERT_GE(zone->patterns.size(), 2u);
    ASSERT_TRUE(zone->spawnableArea);
    const Vector3 area = zone->spawnableArea->GetTransform().Position();
    const Vector3 size = zone->spawnableArea->size;
    // The manager's test: straight-line distance within half the smaller horizontal side.
    const float dropReach = std::min(size.x, size.z) / 2;
    EXPECT_GE(dropReach, 80) << "room for a hundred drops";
    std::set<int> lastCentres;
    size_t mostCircles = 0;
    for (size_t p = 0; p < zone->patterns.size(); ++p) {
        const BRPattern& pattern = zone->patterns[p];
        SCOPED_TRACE("pattern " + std::to_string(p));
        ASSERT_GE(pattern.circles.size(), 3u);
        mostCircles = std::max(mostCircles, pattern.circles.size());
        EXPECT_GE(pattern.circles.front().Radius(), 90) << "the first zone holds most of the island";
        for (size_t i = 0; i < pattern.circles.size(); ++i) {
            const BRCircle& c = pattern.circles[i];
            ASSERT_TRUE(c.circleData) << i;
            EXPECT_GT(c.Radius(), 0) << i;
            EXPECT_LE(Flat(c.Center(), {}) + std::min(c.Radius(), 20.0f), kIslandHalf) << i;
            if (i + 1 == pattern.circles.size()) continue;
            // The manager divides by the shrink's length, and each circle must be a place to go.
            EXPECT_GT(c.shrinkDuration, 0) << i;
            EXPECT_GT(c.hpRateDps, 0) << i;
            const BRCircle& next = pattern.circles[i + 1];
            EXPECT_LE(Flat(c.Center(), next.Center()) + next.Radius(), c.Radius()) << i << " holds " << i + 1;
            EXPECT_LE(c.hpRateDps, next.hpRateDps) << "later zones hurt at least as much";
        }
        lastCentres.insert(static_cast<int>(pattern.circles.back().Center().x));

        ASSERT_TRUE(pattern.spawnerMovement);
        EXPECT_GT(pattern.spawnerMoveDuration, 0);
        const Vector3 from = pattern.spawnerMovement->GetFromPosition();
        const Vector3 to = pattern.spawnerMovement->GetToPosition();
        const auto inside = [&](float t) { return (from + (to - from) * t - area).Magnitude() <= dropReach; };
        // Starts and ends outside, so every match has its forced drop once the spawner leaves.
        EXPECT_FALSE(inside(0));
        EXPECT_FALSE(inside(1));
        int over = 0;
        for (int s = 0; s <= 100; ++s) {
            const float t = static_cast<float>(s) / 100;
            if (!inside(t)) continue;
            ++over;
            const Vector3 at = from + (to - from) * t;
            EXPECT_LT(std::max(std::abs(at.x), std::abs(at.z)), kIslandHalf) << "drops land on the island";
        }
        EXPECT_GE(over, 40) << "a long stretch of the flight lets characters drop";
    }
    EXPECT_GE(mostCircles, 4u);
    EXPECT_EQ(lastCentres.size(), zone->patterns.size()) << "each pattern ends somewhere else";
}

TEST_F(IslandMapTest, OneMatchOnTheServerPlacesItemsShowsTheSpawnerAndDrawsTheZone) {
    ASSERT_TRUE(zone->circleObject);
    auto* spawner = World::Get().FindFirstOfType<BRSpawnerBody>();
    ASSERT_NE(spawner, nullptr);
    ASSERT_TRUE(spawner->body);
    auto* identity = zone->GetComponent<NetIdentity>();
    ASSERT_NE(identity, nullptr);
    EXPECT_TRUE(identity->alwaysRelevant) << "every client draws the zone and places the spawner";
    // A joining client numbers derived scene ids before it has learnt the rule and registered the
    // rule's character templates, and so would miss the manager (and then every item it spawns).
    EXPECT_NE(identity->sceneId, 0u) << "authored, not derived";
    auto* relevance = World::Get().FindFirstOfType<DistanceRelevanceSetting>();
    ASSERT_NE(relevance, nullptr);
    EXPECT_EQ(relevance->Installed(), server);

    ASSERT_TRUE(server->StartServer());
    FrameLoop::StepFrames(2, 0.05f);
    EXPECT_EQ(zone->currentState.Get(), BRState::WaitingForPlayers);
    EXPECT_TRUE(World::Get().FindAllOfType<PickupEntity>().empty()) << "items come when the gathering ends";
    EXPECT_FALSE(spawner->body->ActiveSelf());
    EXPECT_FALSE(zone->circleObject->ActiveSelf());

    int pickups = 0, powerUps = 0;
    for (const PickupSpawnData& e : zone->pickups) pickups += e.amount;
    for (const PowerUpSpawnData& e : zone->powerUps) powerUps += e.amount;
    bool flew = false, shrank = false;
    double seconds = 0;
    while (zone->currentState.Get() != BRState::LastCircle && seconds < 600) {
        FrameLoop::StepFrames(1, 0.1f);
        seconds += 0.1;
        if (spawner->body->ActiveSelf()) {
            flew = true;
            EXPECT_LT((spawner->GetTransform().Position() - zone->GetSpawnerPosition()).Magnitude(), 1e-3f);
        }
        if (zone->currentState.Get() == BRState::Shrinking && !shrank) {
            shrank = true;
            EXPECT_EQ(static_cast<int>(World::Get().FindAllOfType<PickupEntity>().size()), pickups);
            EXPECT_EQ(static_cast<int>(World::Get().FindAllOfType<PowerUpEntity>().size()), powerUps);
        }
        if (zone->currentState.Get() != BRState::WaitingForPlayers) {
            ASSERT_TRUE(zone->circleObject->ActiveSelf());
            EXPECT_NEAR(zone->circleObject->GetTransform().LocalScale().x, 2 * zone->currentRadius.Get(),
                        1e-3f);
        }
    }
    EXPECT_TRUE(flew);
    EXPECT_TRUE(shrank);
    EXPECT_EQ(zone->currentState.Get(), BRState::LastCircle);
    EXPECT_LT(seconds, 240) << "a match's zone runs out in a few minutes";
    EXPECT_FALSE(spawner->body->ActiveSelf()) << "the flight is over";
}

}  // namespace
}  // namespace arena::testing
