/*
 * Checks the arena scene as content: the assets are loaded and the scene built in SetUp, then the
 * tests look at what the build left in the world. The first test works on the scene before the
 * server starts and reads areas, walls, traps, camera and the pickup and power-up templates. The
 * second starts the server, whose start places the spawn lists, and compares the placed objects
 * with the amounts and areas in the gameplay data. Asset and build errors fail a test by
 * themselves, even when its own checks hold.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/assets/asset_database.h"
#include "engine/net/net_transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "src/combat/trap_entity.h"
#include "src/data/spawn_area.h"
#include "src/input/follow_camera.h"
#include "tests/src/combat/world_fixture.h"

namespace arena::testing {
namespace {

/// The shipped arena, loaded with the shipped content under a server that has not started yet.
class ArenaMapTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        (void)db.Load(SourceDir() / "assets");
        for (const std::string& e : db.Errors()) ADD_FAILURE() << e;
        server = SceneObject::Create("Server")->AddComponent<NetManager>();
        // Port 0 asks the system for a free port, so test runs side by side do not clash. The
        // server is left unstarted here, and a test that needs the spawned objects calls
        // StartServer itself.
        server->networkPort = 0;
        const AssetDatabase::SceneBuild build = db.BuildScene("TestArena");
        for (const std::string& e : build.errors) ADD_FAILURE() << e;
        gameplay = GameplayManager::Singleton();
        ASSERT_NE(gameplay, nullptr);
    }
    static bool InsideArena(Vector3 p) { return std::abs(p.x) < 20 && std::abs(p.z) < 20; }
    /// Whether `p` lies on one of `areas` (their extents, at their height).
    static bool OnAnArea(Vector3 p, const std::vector<Ref<SpawnArea>>& areas) {
        for (const Ref<SpawnArea>& a : areas) {
            const Vector3 c = a->GetTransform().Position();
            // The distance is measured along the world axes from the centre of the area, edges
            // included: with areaSizeX of 4 an x up to 2.001 away passes. The slack absorbs float
            // rounding.
            if (std::abs(p.x - c.x) <= a->areaSizeX / 2 + 1e-3f &&
                std::abs(p.z - c.z) <= a->areaSizeZ / 2 + 1e-3f && std::abs(p.y - c.y) < 1e-3f)
                return true;
        }
        return false;
    }
    AssetDatabase db;
    NetManager* server = nullptr;
    GameplayManager* gameplay = nullptr;
};

TEST_F(ArenaMapTest, HasSpawnAreasWallsTrapsAndAFollowCamera) {
    for (const auto* areas :
         {&gameplay->characterSpawnAreas, &gameplay->powerUpSpawnAreas, &gameplay->pickupSpawnAreas}) {
        ASSERT_FALSE(areas->empty());
        for (const Ref<SpawnArea>& a : *areas) {
            ASSERT_TRUE(a);
            EXPECT_TRUE(InsideArena(a->GetTransform().Position()));
        }
    }
    int walls = 0;
    for (Collider* c : World::Get().FindAllOfType<Collider>()) {
        if (c->Object().Tag() != "Wall") continue;
        ++walls;
        EXPECT_FALSE(c->IsTrigger());
        EXPECT_NE(c->GetComponent<MeshRenderer>(), nullptr) << c->Object().Name();
    }
    EXPECT_GE(walls, 8) << "four outer walls and inner cover";

    const auto traps = World::Get().FindAllOfType<TrapEntity>();
    ASSERT_EQ(traps.size(), 2u);
    for (TrapEntity* trap : traps) {
        EXPECT_GE(trap->MoveWaypoints.size(), 2u) << trap->Object().Name();
        const auto* sync = trap->GetComponent<NetTransform>();
        ASSERT_NE(sync, nullptr) << "clients see the trap move";
        EXPECT_EQ(sync->authority, NetTransform::Authority::Server);
        EXPECT_NE(trap->TempRigidbody(), nullptr);
    }

    auto* camera = World::Get().FindFirstOfType<FollowCamera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(camera->CacheCamera(), nullptr);

    // Every weapon group and ammunition lie in the arena, and power-ups that heal, armour, teach
    // and pay.
    std::set<int32_t> groups;
    bool ammo = false;
    // These are the templates and not placed objects, so the check works without a running server.
    // The set collapses repeated positions, and an ammunition pickup does not count towards a
    // weapon group.
    for (const auto& [name, templ] : gameplay->pickupEntities) {
        const auto* pickup = templ->GetComponent<PickupEntity>();
        ASSERT_NE(pickup, nullptr) << name;
        if (pickup->type == PickupType::Ammo)
            ammo = true;
        else if (pickup->weaponData != nullptr)
            groups.insert(pickup->weaponData->equipPosition);
    }
    EXPECT_EQ(groups, (std::set<int32_t>{0, 1, 2}));
    EXPECT_TRUE(ammo);
    int hp = 0, armor = 0, exp = 0, paying = 0;
    for (const auto& [name, templ] : gameplay->powerUpEntities) {
        const auto* powerUp = templ->GetComponent<PowerUpEntity>();
        ASSERT_NE(powerUp, nullptr) << name;
        // Each comparison adds 0 or 1, so one power-up can count for several kinds and the sums
        // tell how many templates offer a kind.
        hp += powerUp->hp > 0, armor += powerUp->armor > 0, exp += powerUp->exp > 0;
        paying += !powerUp->currencies.empty();
    }
    EXPECT_TRUE(hp && armor && exp && paying);
}

TEST_F(ArenaMapTest, ServerPlacesTheSpawnListsOnTheirAreasAndTheFloorHoldsACharacter) {
    ASSERT_TRUE(server->StartServer());
    int powerUps = 0, pickups = 0;
    for (const PowerUpSpawnData& e : gameplay->powerUps) powerUps += e.amount;
    for (const PickupSpawnData& e : gameplay->pickups) pickups += e.amount;
    EXPECT_GT(powerUps, 0);
    EXPECT_GT(pickups, 0);
    const auto placedPowerUps = World::Get().FindAllOfType<PowerUpEntity>();
    const auto placedPickups = World::Get().FindAllOfType<PickupEntity>();
    // The counts must match exactly: an entry with amount 3 stands for three objects, and they
    // must exist as soon as StartServer returns because no frame is run in between.
    EXPECT_EQ(static_cast<int>(placedPowerUps.size()), powerUps);
    EXPECT_EQ(static_cast<int>(placedPickups.size()), pickups);
    for (const PowerUpEntity* p : placedPowerUps) {
        EXPECT_TRUE(OnAnArea(p->GetTransform().Position(), gameplay->powerUpSpawnAreas));
        EXPECT_FALSE(p->templateName.empty());
    }
    for (const PickupEntity* p : placedPickups)
        EXPECT_TRUE(OnAnArea(p->GetTransform().Position(), gameplay->pickupSpawnAreas));

    SceneObject* ball = SceneObject::Create("ball");
    ball->GetTransform().SetPosition(gameplay->GetCharacterSpawnPosition());
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    ball->AddComponent<Rigidbody>();
    // 100 frames of 0.02 s give the ball two seconds to drop and settle. With radius 0.5 its
    // centre ends near 0.5 if the floor is at height 0.
    FrameLoop::StepFrames(100, 0.02f);
    EXPECT_NEAR(ball->GetTransform().Position().y, 0.5f, 0.1f) << "it rests on the floor";
}

}  // namespace
}  // namespace arena::testing
