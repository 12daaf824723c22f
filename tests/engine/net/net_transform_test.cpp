// Transform sync: the mover sends, followers catch up, and the server takes a transform only from
// the client that moves the object.

#include <gtest/gtest.h>

#include "engine/net/net_layer_messages.h"
#include "engine/net/net_transform.h"
#include "tests/engine/net/net_test_objects.h"

namespace arena::testing {
namespace {

class NetTransformTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        runnerTemplate = World::Get().CreateTemplate("Runner");
        runnerTemplate->AddComponent<NetIdentity>();
        runnerTemplate->AddComponent<TestPawn>();
        runnerTemplate->AddComponent<NetTransform>()->authority = NetTransform::Authority::Owner;
        moverTemplate = World::Get().CreateTemplate("Mover");
        moverTemplate->AddComponent<NetIdentity>();
        moverTemplate->AddComponent<NetTransform>();
    }
    TestManager* Manager(TestManager* m) {
        m->RegisterTemplate("Runner", runnerTemplate);
        m->RegisterTemplate("Mover", moverTemplate);
        m->playerTemplate = TemplateRef<SceneObject>(runnerTemplate, "Runner");
        return m;
    }
    static bool Near(const NetIdentity* id, Vector3 p) {
        return id != nullptr && Vector3::Distance(id->Object().GetTransform().Position(), p) < 0.01f;
    }

    SceneObject* runnerTemplate = nullptr;
    SceneObject* moverTemplate = nullptr;
};

TEST_F(NetTransformTest, OwnersMoveTheirPlayerAndTheServerPassesItOn) {
    TestManager* server = Manager(StartServer());
    TestManager* a = Manager(MakeManager("A"));
    a->networkPort = server->Port();
    ASSERT_TRUE(a->StartClient());
    ASSERT_TRUE(StepUntil([&] { return !a->LocalPlayers().empty(); }));
    TestManager* b = Manager(MakeManager("B"));
    b->networkPort = server->Port();
    ASSERT_TRUE(b->StartClient());
    ASSERT_TRUE(StepUntil([&] { return !b->LocalPlayers().empty(); }));

    NetIdentity* aPlayer = a->LocalPlayers().front();
    const arena::NetId id = aPlayer->GetNetId();
    EXPECT_TRUE(aPlayer->GetComponent<NetTransform>()->IsMover());
    EXPECT_FALSE(server->FindObject(id)->GetComponent<NetTransform>()->IsMover());
    const Vector3 goal{2, 0, 1};
    aPlayer->Object().GetTransform().SetPosition(goal);
    ASSERT_TRUE(
        StepUntil([&] { return Near(server->FindObject(id), goal) && Near(b->FindObject(id), goal); }));

    // B's transform for A's player is dropped, once logged.
    LogCapture log;
    NetWriter forged;
    forged.WriteUInt16(LayerMessageId::Transform);
    TransformMessage t;
    t.netId = id;
    t.behaviourIndex = 1;
    t.position = {-3, 0, 0};
    t.Write(forged);
    for (int i = 0; i < 3; ++i) b->ClientConnection()->Send(NetChannel::Unreliable, forged);
    ASSERT_TRUE(StepUntil([&] { return log.Contains(LogLevel::Warning, "does not move the object"); }));
    StepFor(0.2);
    EXPECT_TRUE(Near(server->FindObject(id), goal));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(b->IsClientConnected());
}

TEST_F(NetTransformTest, ServerMovedObjectsAreFollowedWithTheirVelocity) {
    TestManager* server = Manager(StartServer());
    TestManager* a = Manager(MakeManager("A"));
    a->networkPort = server->Port();
    ASSERT_TRUE(a->StartClient());
    ASSERT_TRUE(StepUntil([&] { return !a->LocalPlayers().empty(); }));
    SceneObject* mover = World::Get().Clone(*moverTemplate, {1, 0, 0}, Quaternion::Identity());
    auto* sync = mover->GetComponent<NetTransform>();
    sync->velocitySource = [] { return Vector3{0, 0, 4}; };
    ASSERT_TRUE(server->Spawn(mover));
    const arena::NetId id = mover->GetComponent<NetIdentity>()->GetNetId();
    ASSERT_TRUE(StepUntil([&] { return Near(a->FindObject(id), {1, 0, 0}); })) << "spawned where it is";

    mover->GetTransform().SetPositionAndRotation({1, 0, 3}, Quaternion::Euler(0, 90, 0));
    NetTransform* follower = nullptr;
    ASSERT_TRUE(StepUntil([&] {
        follower = a->FindObject(id)->GetComponent<NetTransform>();
        return follower->Velocity() == Vector3{0, 0, 4};
    }));
    EXPECT_FALSE(follower->IsMover());
    ASSERT_TRUE(StepUntil([&] {
        return Quaternion::Angle(follower->GetTransform().Rotation(), Quaternion::Euler(0, 90, 0)) < 0.5f;
    }));
    EXPECT_GT(follower->GetTransform().Position().z, 3.0f) << "runs ahead along the velocity";
}

}  // namespace
}  // namespace arena::testing
