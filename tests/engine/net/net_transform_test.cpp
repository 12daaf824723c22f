// Transform sync: the mover sends, followers catch up, and the server takes a transform only from
// the client that moves the object.

#include <gtest/gtest.h>

#include "engine/net/net_layer_messages.h"
#include "engine/net/net_transform.h"
#include "tests/engine/net/net_test_objects.h"

namespace arena::testing {
namespace {

// Adds two networked templates to the base fixture. Runners are the players and are moved by their
// owning client; movers keep the default authority and are moved by the server. Tests wrap a
// manager in Manager(), join clients with JoinRunner(), then change transforms and step frames
// until both ends agree.
class NetTransformTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        runnerTemplate = World::Get().CreateTemplate("Runner");
        runnerTemplate->AddComponent<NetIdentity>();
        runnerTemplate->AddComponent<TestPawn>();
        // TestPawn is added first, so NetTransform is behaviour 1 on a runner. The forged message
        // in the first test names that index, so changing the order here breaks it.
        runnerTemplate->AddComponent<NetTransform>()->authority = NetTransform::Authority::Owner;
        moverTemplate = World::Get().CreateTemplate("Mover");
        moverTemplate->AddComponent<NetIdentity>();
        moverTemplate->AddComponent<NetTransform>();
    }
    // Both ends need the same names registered, since a spawn message names its template and the
    // client has to find it. The player template set by MakeManager is replaced, because that pawn
    // has no NetTransform. Call it on a server before any client joins, or the first player is
    // made from the plain pawn.
    TestManager* Manager(TestManager* m) {
        m->RegisterTemplate("Runner", runnerTemplate);
        m->RegisterTemplate("Mover", moverTemplate);
        m->playerTemplate = TemplateRef<SceneObject>(runnerTemplate, "Runner");
        return m;
    }
    /// A client whose own runner exists; null when it did not get one in time.
    TestManager* JoinRunner(const NetManager& server, const std::string& name) {
        TestManager* c = Manager(MakeManager(name));
        c->networkPort = server.Port();
        // A failed start returns at once instead of waiting out StepUntil. Callers must check for
        // null before they use the result.
        if (!c->StartClient() || !StepUntil([&] { return !c->LocalPlayers().empty(); })) return nullptr;
        return c;
    }
    // A null identity counts as not near, so tests can poll before the object has spawned on that
    // client. The 1 cm limit leaves room for positions sent as whole centimetres: half a
    // centimetre off on each of three axes is about 0.87 cm.
    static bool Near(const NetIdentity* id, Vector3 p) {
        return id != nullptr && Vector3::Distance(id->Object().GetTransform().Position(), p) < 0.01f;
    }

    SceneObject* runnerTemplate = nullptr;
    SceneObject* moverTemplate = nullptr;
};

TEST_F(NetTransformTest, OwnersMoveTheirPlayerAndTheServerPassesItOn) {
    TestManager* server = Manager(StartServer());
    TestManager* a = JoinRunner(*server, "A");
    ASSERT_NE(a, nullptr);
    TestManager* b = JoinRunner(*server, "B");
    ASSERT_NE(b, nullptr);

    NetIdentity* aPlayer = a->LocalPlayers().front();
    const arena::NetId id = aPlayer->GetNetId();
    EXPECT_TRUE(aPlayer->GetComponent<NetTransform>()->IsMover());
    // The same object asked on the server gives the opposite answer: with owner authority, only
    // the owning client's instance is the mover.
    EXPECT_FALSE(server->FindObject(id)->GetComponent<NetTransform>()->IsMover());
    const Vector3 goal{2, 0, 1};
    aPlayer->Object().GetTransform().SetPosition(goal);
    // Waiting for B as well as the server proves the relay, since A's pose can reach B only
    // through the server. It also settles both poses before the forged ones are sent.
    ASSERT_TRUE(
        StepUntil([&] { return Near(server->FindObject(id), goal) && Near(b->FindObject(id), goal); }));

    // B's transform for A's player is dropped, once logged.
    LogCapture log;
    // The message is built by hand and sent on B's own connection, because B's NetTransform for
    // this object is not the mover and would not send it. The layer's message id goes first, then
    // the body.
    NetWriter forged;
    forged.WriteUInt16(LayerMessageId::Transform);
    TransformMessage t;
    t.netId = id;
    t.behaviourIndex = 1;
    t.position = {-3, 0, 0};
    t.Write(forged);
    // Three copies go out, yet one warning is expected below, which shows that repeats are dropped
    // without being logged again.
    for (int i = 0; i < 3; ++i) b->ClientConnection()->Send(NetChannel::Unreliable, forged);
    ASSERT_TRUE(StepUntil([&] { return log.Contains(LogLevel::Warning, "does not move the object"); }));
    // The wait above ends at the first warning. These extra frames let the other copies arrive, so
    // that the count and the unchanged position cover all three.
    StepFor(0.2);
    EXPECT_TRUE(Near(server->FindObject(id), goal));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(b->IsClientConnected());
}

TEST_F(NetTransformTest, ClientsShowServerMovedObjectsTheDelayBehindAndRunOnOnlyBriefly) {
    TestManager* server = Manager(StartServer());
    TestManager* a = JoinRunner(*server, "A");
    ASSERT_NE(a, nullptr);
    SceneObject* mover = World::Get().Clone(*moverTemplate, {0, 0, 0}, Quaternion::Identity());
    constexpr float Speed = 4;  // metres per second along z
    // This only reports a velocity to send along with the pose. The object itself moves through
    // the SetPosition calls below, so the test can later stop it while it still claims 4 m/s.
    mover->GetComponent<NetTransform>()->velocitySource = [] { return Vector3{0, 0, Speed}; };
    ASSERT_TRUE(server->Spawn(mover));
    const arena::NetId id = mover->GetComponent<NetIdentity>()->GetNetId();
    ASSERT_TRUE(StepUntil([&] { return a->FindObject(id) != nullptr; }));
    // A reference to the client's live transform, so each later read gives the pose shown at that
    // moment.
    const Transform& seen = a->FindObject(id)->Object().GetTransform();
    EXPECT_FALSE(a->FindObject(id)->GetComponent<NetTransform>()->IsMover());

    // Moving steadily, the client's copy trails by the delay (plus the trip, a frame or two here).
    for (int frame = 0; frame < 60; ++frame) {
        // Each frame moves 4 * 0.02 = 0.08 m, which matches the reported velocity. Sixty frames
        // make 1.2 s and 4.8 m, long enough for the copy to settle into a steady lag.
        mover->GetTransform().SetPosition({0, 0, mover->GetTransform().Position().z + Speed * 0.02f});
        StepFor(0.02);
    }
    const float lag = mover->GetTransform().Position().z - seen.Position().z;
    // The bounds are 0.35 m and 0.8 m: a tenth of a second at 4 m/s is 0.4 m less a small
    // tolerance, and the upper one allows as much again for the trip and the frame steps.
    EXPECT_GE(lag, Speed * 0.1f - 0.05f);
    EXPECT_LE(lag, Speed * 0.2f);
    EXPECT_NEAR(seen.Position().x, 0, 1e-4);

    // Updates stop (the mover stands still but claims its speed): the copy reaches the last pose,
    // runs on along the velocity for maxExtrapolation, then holds until the next update.
    const float last = mover->GetTransform().Position().z;
    // Half a second outlasts both the delay and the run-on, so the copy has come to a halt when it
    // is read.
    StepFor(0.5);
    // The copy should stop 4 * 0.2 = 0.8 m past the last pose. Ending at the last pose would mean
    // no run-on, and with no limit it would have gone much further.
    EXPECT_NEAR(seen.Position().z, last + Speed * 0.2f, 0.05f);
}

TEST_F(NetTransformTest, ClientsTakeEveryPoseOfTheFramesOneMessage) {
    TestManager* server = Manager(StartServer());
    TestManager* a = JoinRunner(*server, "A");
    ASSERT_NE(a, nullptr);
    std::vector<SceneObject*> movers;
    std::vector<arena::NetId> ids;
    for (int i = 0; i < 3; ++i) {
        // The movers stand one metre apart along x, so a pose applied to the wrong object would
        // fail the check at the end.
        movers.push_back(World::Get().Clone(*moverTemplate, {static_cast<float>(i), 0, 0}, Quaternion::Identity()));
        ASSERT_TRUE(server->Spawn(movers.back()));
        ids.push_back(movers.back()->GetComponent<NetIdentity>()->GetNetId());
    }
    // Calls the given check with each index and stops at the first that fails. It serves both the
    // wait for the spawns and the wait for the poses.
    auto all = [&](auto near) {
        for (size_t i = 0; i < ids.size(); ++i)
            if (!near(i)) return false;
        return true;
    };
    // All three must exist on the client before they move. Otherwise a late spawn could carry the
    // new position itself and the test would pass without any transform message.
    ASSERT_TRUE(StepUntil([&] { return all([&](size_t i) { return a->FindObject(ids[i]) != nullptr; }); }));
    // No frame is stepped inside this loop, so the three moves fall in the same frame and are sent
    // together.
    for (size_t i = 0; i < movers.size(); ++i) movers[i]->GetTransform().SetPosition({static_cast<float>(i), 0, 3});
    EXPECT_TRUE(StepUntil([&] {
        return all([&](size_t i) { return Near(a->FindObject(ids[i]), {static_cast<float>(i), 0, 3}); });
    }));
}

TEST_F(NetTransformTest, PosesBeyondTheBoundAreRefusedCountedAndTheOwnerPutBack) {
    TestManager* server = Manager(StartServer());
    TestManager* a = JoinRunner(*server, "A");
    ASSERT_NE(a, nullptr);
    TestManager* b = JoinRunner(*server, "B");
    ASSERT_NE(b, nullptr);
    NetIdentity* aPlayer = a->LocalPlayers().front();
    const arena::NetId id = aPlayer->GetNetId();
    ASSERT_TRUE(StepUntil([&] { return b->FindObject(id) != nullptr; }));
    auto* onServer = server->FindObject(id)->GetComponent<NetTransform>();
    // The bound is set on the server's instance alone. The owner's copy has none, so A still sends
    // poses that are too far and the server has to refuse them.
    onServer->poseBound.speed = [] { return 5.0f; };
    onServer->poseBound.teleportDistance = 3;
    // This is the owner's live transform, and a correction from the server writes to it too. The
    // steps below start from wherever the last correction left it.
    Transform& mine = aPlayer->Object().GetTransform();

    // Walking at the speed is taken and passed on.
    for (int frame = 0; frame < 25; ++frame) {
        // 0.08 m in a 0.02 s frame is 4 m/s, under the bound of 5. Twenty-five frames cover 2 m.
        mine.SetPosition(mine.Position() + Vector3{4 * 0.02f, 0, 0});
        StepFor(0.02);
    }
    const Vector3 walked = mine.Position();
    // Both ends must hold the walked pose before the jump, as it is what every later check
    // compares with.
    ASSERT_TRUE(StepUntil([&] { return Near(server->FindObject(id), walked) && Near(b->FindObject(id), walked); }));

    // A jump past the teleport distance is refused: the server keeps its pose and puts A back.
    LogCapture log;
    mine.SetPosition(walked + Vector3{20, 0, 0});
    ASSERT_TRUE(StepUntil([&] { return Near(a->FindObject(id), walked); })) << "the owner is put back";
    // More frames after the correction, so that a second refusal or a pose leaking through to B
    // would have time to show.
    StepFor(0.3);
    EXPECT_TRUE(Near(server->FindObject(id), walked));
    EXPECT_TRUE(Near(b->FindObject(id), walked)) << "others never see a refused pose";
    // A joined first, so index 0 is its connection. The counter is read again after the run below
    // through the same pointer.
    const auto* state = server->Connections().at(0)->State<NetServerConnectionState>();
    EXPECT_EQ(state->refusedPoses, 1);
    EXPECT_EQ(server->ServerTraffic().refusedPoses, 1u) << "the server's total follows";
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);

    // Running at five times the speed drains the budget: refused again and again, logged once a second.
    for (int frame = 0; frame < 100; ++frame) {
        // 0.5 m in 0.02 s is 25 m/s. A hundred frames ask for 50 m along z, an axis the walk did
        // not use, so the distance gained can be read from z alone.
        mine.SetPosition(mine.Position() + Vector3{0, 0, 0.5f});
        StepFor(0.02);
    }
    EXPECT_GE(state->refusedPoses, 5);
    // The capture has been running since before the jump, so its one warning is part of this
    // count.
    EXPECT_GE(log.Count(LogLevel::Warning), 2);
    EXPECT_LE(log.Count(LogLevel::Warning), 3) << "about 2.3 s of refusals";
    const float advanced = server->FindObject(id)->Object().GetTransform().Position().z - walked.z;
    // The limit works out as 5 * 1.5 * 2.6 = 19.5 m, well short of the 50 m asked for.
    EXPECT_LE(advanced, 5 * 1.5f * (2.1f + 0.5f)) << "speed with slack over the run, plus the burst; 50 m asked";
    EXPECT_TRUE(a->IsClientConnected()) << "a refused pose is not a bad message";
}

TEST_F(NetTransformTest, AMoveTheGameRefusesIsPutBackCountedAndLoggedWithItsReason) {
    TestManager* server = Manager(StartServer());
    TestManager* a = JoinRunner(*server, "A");
    ASSERT_NE(a, nullptr);
    NetIdentity* aPlayer = a->LocalPlayers().front();
    const arena::NetId id = aPlayer->GetNetId();
    auto* onServer = server->FindObject(id)->GetComponent<NetTransform>();
    // The speed budget stays on and the walk below keeps to 4 m/s, so the refusals in the first
    // part come from the game's callback.
    onServer->poseBound.speed = [] { return 5.0f; };
    std::vector<std::pair<Vector3, Vector3>> asked;  // from, to
    // Returns null to accept a move, or the text the log shows as the reason. Each question is
    // recorded, so the test can check which moves reached the callback and from where.
    onServer->poseBound.refusal = [&](Vector3 from, Vector3 to) -> const char* {
        asked.emplace_back(from, to);
        return to.x > 2 ? "past the line" : nullptr;
    };
    Transform& mine = aPlayer->Object().GetTransform();
    const auto* state = server->Connections().at(0)->State<NetServerConnectionState>();

    LogCapture log;
    for (int frame = 0; frame < 50; ++frame) {  // 4 m at walking speed, the last half past the line
        // Once refusals start, the correction moves this transform back, and the walk runs into
        // the line again from there.
        mine.SetPosition(mine.Position() + Vector3{4 * 0.02f, 0, 0});
        StepFor(0.02);
    }
    // The server's target is the last pose it took. It must lie between 1.5 and 2: near the line,
    // as the walk was accepted up to it, and not past it.
    const Vector3 kept = onServer->TargetPosition();
    EXPECT_LE(kept.x, 2);
    EXPECT_GT(kept.x, 1.5f) << "the walk up to the line was taken";
    EXPECT_GT(state->refusedPoses, 0);
    // With one client connected, the server's total has to equal that connection's own count.
    EXPECT_EQ(server->ServerTraffic().refusedPoses, static_cast<uint64_t>(state->refusedPoses));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "(past the line)"));
    EXPECT_TRUE(StepUntil([&] { return Near(a->FindObject(id), kept); })) << "the owner is put back";
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().first, kept) << "asked from the server's pose";

    // A move the budget refuses is not the game's to judge.
    StepFor(1);  // past the correction and the log line's second
    // 30 m at once is far over a budget of 5 m/s. It goes along negative z because the walk stayed
    // at z 0, which makes this move easy to tell apart in the recorded list.
    mine.SetPosition(mine.Position() + Vector3{0, 0, -30});
    StepFor(0.3);
    // Finding a z near -30 here would mean the callback was asked about a move that the budget had
    // already refused.
    for (const auto& [from, to] : asked) EXPECT_GT(to.z, -1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "(too fast)"));
}

TEST_F(NetTransformTest, ServerTeleportMovesAnOwnersObjectPastItsBound) {
    TestManager* server = Manager(StartServer());
    TestManager* a = JoinRunner(*server, "A");
    ASSERT_NE(a, nullptr);
    const arena::NetId id = a->LocalPlayers().front()->GetNetId();
    auto* onServer = server->FindObject(id)->GetComponent<NetTransform>();
    // The target below is about 30 m away, ten times this distance, so the same move sent by the
    // owner would be refused.
    onServer->poseBound.teleportDistance = 3;
    const Vector3 spawnPoint{30, 0, -4};
    onServer->ServerTeleport(spawnPoint, Quaternion::Identity());
    ASSERT_TRUE(StepUntil([&] { return Near(a->FindObject(id), spawnPoint); }));
    // The owner goes on sending after it has been moved. These frames show that its poses from the
    // new place are accepted and that it does not pull the object back.
    StepFor(0.3);
    EXPECT_TRUE(Near(server->FindObject(id), spawnPoint));
    EXPECT_EQ(server->Connections().at(0)->State<NetServerConnectionState>()->refusedPoses, 0);
}

TEST_F(NetTransformTest, ServerTeleportSnapsOnEveryOtherClientInsteadOfSliding) {
    TestManager* server = Manager(StartServer());
    TestManager* a = JoinRunner(*server, "A");
    ASSERT_NE(a, nullptr);
    TestManager* b = JoinRunner(*server, "B");
    ASSERT_NE(b, nullptr);
    SceneObject* mover = World::Get().Clone(*moverTemplate, {0, 0, 0}, Quaternion::Identity());
    ASSERT_TRUE(server->Spawn(mover));
    struct Case {
        const char* what;
        arena::NetId id;
        TestManager* observer;
    };
    // In both cases the observer is a client that does not move the object, as it is the one that
    // blends between poses and could show a slide.
    const Case cases[] = {
        {"a player moved by its owner, seen by another", a->LocalPlayers().front()->GetNetId(), b},
        {"an object the server moves", mover->GetComponent<NetIdentity>()->GetNetId(), a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(StepUntil([&] { return c.observer->FindObject(c.id) != nullptr; }));
        StepFor(1.2);  // at rest, long past the last pose
        auto* onServer = server->FindObject(c.id)->GetComponent<NetTransform>();
        const Vector3 from = onServer->GetTransform().Position();
        const Vector3 to = from + Vector3{30, 0, 0};
        onServer->ServerTeleport(to, Quaternion::Identity());
        // Every frame the observer shows the object at one end or the other, never on the way.
        const Transform& seen = c.observer->FindObject(c.id)->Object().GetTransform();
        for (int frame = 0; frame < 40; ++frame) {
            StepFor(0.02);
            // Measured from the start, as the runner and the mover need not stand at the same x.
            const float along = seen.Position().x - from.x;
            // Half a metre is allowed at each end. A slide over 30 m would show some frame in
            // between, for example x + 12.
            EXPECT_TRUE(along < 0.5f || along > 29.5f) << "frame " << frame << " shows x + " << along;
        }
        // The loop would also pass if the object never left its start, so the arrival is checked
        // separately.
        EXPECT_TRUE(Near(c.observer->FindObject(c.id), to));
    }
}

TEST_F(NetTransformTest, AVerticalSpeedGivesRisingAndFallingABudgetOfTheirOwn) {
    TestManager* server = Manager(StartServer());
    TestManager* a = JoinRunner(*server, "A");
    ASSERT_NE(a, nullptr);
    NetIdentity* aPlayer = a->LocalPlayers().front();
    auto* onServer = server->FindObject(aPlayer->GetNetId())->GetComponent<NetTransform>();
    onServer->poseBound.speed = [] { return 2.0f; };
    // With a vertical speed set, height has its own budget and the speed above covers the plane.
    onServer->poseBound.verticalSpeed = [] { return 10.0f; };
    const auto* state = server->Connections().at(0)->State<NetServerConnectionState>();
    Transform& mine = aPlayer->Object().GetTransform();

    // Falling fast while walking: neither part is past its own speed.
    for (int frame = 0; frame < 50; ++frame) {
        // 1.8 m/s in the plane is under 2 and 8 m/s down is under 10. Together they make about 8.2
        // m/s, which a single budget of 2 would refuse.
        mine.SetPosition(mine.Position() + Vector3{1.8f * 0.02f, -8 * 0.02f, 0});
        StepFor(0.02);
    }
    // This must be exactly zero, as the check at the end reads the same counter and any refusal
    // here would satisfy it.
    EXPECT_EQ(state->refusedPoses, 0);

    // Running as fast as the fall: the vertical allowance does not spill over into the plane.
    for (int frame = 0; frame < 50; ++frame) {
        // 8 m/s in the plane is four times the plane's speed but still under the vertical one, so
        // it passes only if the two budgets are mixed up.
        mine.SetPosition(mine.Position() + Vector3{8 * 0.02f, 0, 0});
        StepFor(0.02);
    }
    EXPECT_GT(state->refusedPoses, 0);
}

}  // namespace
}  // namespace arena::testing
