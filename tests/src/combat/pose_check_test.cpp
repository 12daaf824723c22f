// The server's judgement of where a player's device puts its character on the shipped arena: it
// takes walking, jumping, dashes, falls, pushes, ramps and steps, and puts the device back when it
// flies up, sinks through the floor, walks through a wall or hangs in the air.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/assets/asset_database.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/data/spawn_area.h"
#include "tests/src/combat/life_fixture.h"
#include "tests/support/test_support.h"

namespace arena::testing::life {
namespace {

constexpr int kCharacterLayer = 8;
constexpr float kAnyHeight = -1000;

/// A static box; `turnZ` degrees about z tilt its top up towards +x.
void Block(const std::string& name, Vector3 center, Vector3 size, float turnZ = 0) {
    SceneObject* o = SceneObject::Create(name);
    o->GetTransform().SetPositionAndRotation(center, Quaternion::Euler(0, 0, turnZ));
    o->GetTransform().SetLocalScale(size);
    o->AddComponent<BoxCollider>();
}

/// A dedicated server on the shipped arena's walls and floor (its networked objects left out), and
/// one device whose player character is shaped and weighed as the shipped one.
class PoseCheckTest : public LifeTest {
protected:
    void SetUp() override {
        LifeTest::SetUp();
        (void)db.Load(SourceDir() / "assets");
        for (const std::string& e : db.Errors()) ADD_FAILURE() << e;
        const AssetDatabase::SceneBuild build = db.BuildScene("TestArena");
        for (const std::string& e : build.errors) ADD_FAILURE() << e;
        for (SceneObject* root : World::Get().RootObjects())
            if (root->GetComponent<NetIdentity>() != nullptr) Destroy(root);
        World::Get().ProcessDestroys();
        // The arena has neither ramps nor steps: a ramp as the island's up to a block 1 high, and
        // five steps of 0.2 up to another.
        Block("Platform", {-10, 0.5f, 15}, {4, 1, 4});
        Block("Ramp", {-14.196f, 0.256f, 15}, {4.61f, 0.5f, 4}, 12.529f);
        for (int i = 0; i < 5; ++i)
            Block("Step" + std::to_string(i),
                  {8.2f + 0.4f * static_cast<float>(i), 0.1f * static_cast<float>(i + 1), 15},
                  {0.4f, 0.2f * static_cast<float>(i + 1), 4});
        Block("Landing", {11, 0.5f, 15}, {2, 1, 4});

        characterTemplate->SetLayer(kCharacterLayer);
        Physics::IgnoreLayerCollision(kCharacterLayer, kCharacterLayer);  // as the catalog has it
        characterTemplate->GetComponent<Rigidbody>()->SetUseGravity(true);
        auto* capsule = characterTemplate->AddComponent<CapsuleCollider>();
        capsule->SetRadius(0.4f);
        capsule->SetHeight(1.8f);
        capsule->SetCenter({0, 0.9f, 0});
        MakeGameplay();
        gameplay->characterSpawnAreas = {
            Ref<SpawnArea>(World::Get().FindObject("PlayerSpawnSouthWest")->GetComponent<SpawnArea>())};

        server = StartServer();
        LifeGameManager* device = StartClient(*server, "device");
        mine = WaitForLocalCharacter(*device);
        ASSERT_NE(mine, nullptr);
        CharacterEntity* onServer = CharacterOf(*server, mine->GetNetId());
        ASSERT_NE(onServer, nullptr);
        ASSERT_NE(onServer, mine);
        sync = onServer->GetComponent<NetTransform>();
        link = server->Connections().at(0)->State<NetServerConnectionState>();
    }

    /// The server puts the character at `start`; the device takes it there and holds it still.
    void PlaceAt(Vector3 start) {
        Rigidbody& body = *mine->TempRigidbody();
        body.SetIsKinematic(true);  // held there until the case starts
        sync->ServerTeleport(start, Quaternion::Identity());
        ASSERT_TRUE(
            StepUntil([&] { return Vector3::Distance(mine->GetTransform().Position(), start) < 0.01f; }));
        StepFor(0.2);
        body.SetIsKinematic(false);
        body.SetVelocity({});
    }

    AssetDatabase db;
    LifeGameManager* server = nullptr;
    CharacterEntity* mine = nullptr;  ///< the device's own
    NetTransform* sync = nullptr;  ///< the server's, on its copy
    const NetServerConnectionState* link = nullptr;
};

TEST_F(PoseCheckTest, MovesThePhysicsAllowsAreTakenAndFlyingSinkingOrWalkingThroughWallsIsPutBack) {
    const float jump = mine->CalculateJumpVerticalSpeed();
    struct Case {
        const char* what;
        Vector3 start;
        double seconds;
        /// Moves the device's character each frame (t: seconds into the case).
        std::function<void(Rigidbody& body, Transform& pose, double t)> drive;
        bool refused;
        /// For refused cases: where the server's pose must stay.
        std::function<bool(Vector3 serverPose)> stays;
        float endY = kAnyHeight;  ///< for taken cases: where the character ends up
    };
    // Walks at a speed: the velocity the movement gives, gravity left alone.
    const auto walk = [](Vector3 v) {
        return [v](Rigidbody& body, Transform&, double) { body.SetVelocity({v.x, body.Velocity().y, v.z}); };
    };
    // A device that places its character itself, physics or not.
    const auto hack = [](Vector3 v) {
        return [v](Rigidbody& body, Transform& pose, double) {
            body.SetIsKinematic(true);
            pose.SetPosition(pose.Position() + v * 0.02f);
        };
    };
    const Case cases[] = {
        {"walks", {-15, 0, -15}, 2, walk({2.8f, 0, 0}), false, {}},
        {"jumps while walking",
         {-15, 0, -15},
         2,
         [&](Rigidbody& body, Transform&, double t) {
             body.SetVelocity({2.8f, t == 0 ? jump : body.Velocity().y, 0});
         },
         false,
         {}},
        {"jumps up onto the platform",
         {-6.9f, 0, 15},
         1.5,
         [&](Rigidbody& body, Transform&, double t) {
             body.SetVelocity({t < 0.8 ? -2.8f : 0, t == 0 ? jump : body.Velocity().y, 0});
         },
         false,
         {},
         1},
        {"dashes",
         {-15, 0, -15},
         1.2,
         [&](Rigidbody& body, Transform&, double t) {
             if (t == 0) mine->CmdDash();
             body.SetVelocity({4.4f, body.Velocity().y, 0});  // past walking, within a dash
         },
         false,
         {}},
        {"walks off the centre block and falls", {0, 2, 0}, 2, walk({2.8f, 0, 0}), false, {}},
        {"falls from high up", {-15, 12, -15}, 3, [](Rigidbody&, Transform&, double) {}, false, {}},
        // No weapon pushes characters yet; this is what a blast within the speed bound would send.
        {"is knocked up and aside",
         {-15, 0, -15},
         1.5,
         [](Rigidbody& body, Transform&, double t) {
             if (t == 0) body.SetVelocity({4, 4, 0});
         },
         false,
         {}},
        {"walks up the ramp onto the platform", {-18, 0, 15}, 2.6, walk({2.8f, 0, 0}), false, {}, 1},
        {"climbs the steps", {7, 0, 15}, 1.5, walk({2.8f, 0, 0}), false, {}, 1},
        {"flies up to y = 100", {-15, 0, -15}, 5, hack({0, 20, 0}), true, [](Vector3 p) { return p.y < 3; }},
        {"sinks through the floor to y = -50",
         {-15, 0, -15},
         2.5,
         hack({0, -20, 0}),
         true,
         [](Vector3 p) { return p.y > -0.5f; }},
        {"walks through the east wall to x = 76",
         {15, 0, 0},
         15.25,
         hack({4, 0, 0}),
         true,
         [](Vector3 p) { return p.x < 20; }},
        {"hangs in the air at a jump's height",
         {-15, 0, -15},
         2.5,
         [](Rigidbody& body, Transform& pose, double t) {
             body.SetIsKinematic(true);
             if (t < 0.5) pose.SetPosition(pose.Position() + Vector3{0, 4 * 0.02f, 0});
         },
         true,
         [](Vector3 p) { return p.y < 2.1f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceAt(c.start);
        const int before = link->refusedPoses;
        Rigidbody& body = *mine->TempRigidbody();
        Transform& pose = mine->GetTransform();
        bool stayed = true;
        for (double t = 0; t < c.seconds - 1e-9; t += 0.02) {
            c.drive(body, pose, t);
            StepFor(0.02);
            if (c.stays) stayed = stayed && c.stays(sync->TargetPosition());
        }
        body.SetIsKinematic(false);
        body.SetVelocity({0, body.Velocity().y, 0});
        StepFor(0.5);
        if (!c.refused) {
            EXPECT_EQ(link->refusedPoses, before);
            EXPECT_LT(Vector3::Distance(sync->TargetPosition(), pose.Position()), 0.1f)
                << "the server follows";
            if (c.endY != kAnyHeight) {
                EXPECT_NEAR(pose.Position().y, c.endY, 0.05f) << "it got up there";
            }
            continue;
        }
        EXPECT_GT(link->refusedPoses, before);
        EXPECT_TRUE(stayed) << "the server never took it there";
        body.SetVelocity({});
        EXPECT_TRUE(StepUntil([&] {
            return Vector3::Distance(pose.Position(), sync->TargetPosition()) < 0.1f;
        })) << "the device is put back where the server has it";
    }
    EXPECT_TRUE(server->Connections().at(0)->IsConnected()) << "a refused pose is no bad message";
}

}  // namespace
}  // namespace arena::testing::life
