// Relevance: a client has only the objects the manager's hook finds relevant to it, plus its own
// and the always-relevant ones; objects are spawned and destroyed there as that changes.

#include <gtest/gtest.h>

#include "tests/engine/net/net_test_objects.h"

namespace arena::testing {
namespace {

class NetRelevanceTest : public NetTest {};

TEST_F(NetRelevanceTest, DistancePolicySpawnsWhatComesNearWithItsStateAndDestroysWhatLeaves) {
    TestManager* server = StartServer();
    server->relevance = NetDistanceRelevance{10, 2};
    TestManager* a = JoinClient(*server);  // its player stands at the origin
    SceneObject* near = SpawnAt(*server, {5, 0, 0});
    SceneObject* far = SpawnAt(*server, {50, 0, 0});
    SceneObject* manager = SpawnAt(*server, {100, 0, 0}, true);
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*a, IdOf(near)) && PawnOf(*a, IdOf(manager)); }));
    StepFor(0.1);
    EXPECT_EQ(PawnOf(*a, IdOf(far)), nullptr);

    // Changes while away arrive with the spawn once it comes near.
    auto* farOnServer = far->GetComponent<TestPawn>();
    farOnServer->health = 7;
    farOnServer->items.Add({1, "crate"});
    StepFor(0.1);
    far->GetTransform().SetPosition({8, 0, 0});
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*a, IdOf(far)) != nullptr; }));
    EXPECT_EQ(PawnOf(*a, IdOf(far))->health.Get(), 7);
    EXPECT_EQ(PawnOf(*a, IdOf(far))->items.Items(), (std::vector<TestItem>{{1, "crate"}}));
    farOnServer->health = 8;
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*a, IdOf(far))->health.Get() == 8; })) << "deltas once it is there";

    // Just past the radius it stays (hysteresis); well past, it goes, and target calls for it are not sent.
    near->GetTransform().SetPosition({11, 0, 0});
    StepFor(0.2);
    ASSERT_NE(PawnOf(*a, IdOf(near)), nullptr);
    near->GetTransform().SetPosition({30, 0, 0});
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*a, IdOf(near)) == nullptr; }));
    LogCapture log;
    auto* nearOnServer = near->GetComponent<TestPawn>();
    nearOnServer->Tell(server->Connections().at(0), 1, {});
    EXPECT_TRUE(log.Contains(LogLevel::Info, "does not have it"));
    EXPECT_FALSE(server->IsVisibleTo(*near->GetComponent<NetIdentity>(), *server->Connections().at(0)));

    // Back again: a new copy with the current state.
    nearOnServer->health = 55;
    near->GetTransform().SetPosition({-4, 0, 0});
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*a, IdOf(near)) != nullptr; }));
    EXPECT_EQ(PawnOf(*a, IdOf(near))->health.Get(), 55);
    EXPECT_FALSE(log.Contains(LogLevel::Info, "unknown object")) << "nothing was sent for an object it lacked";
}

TEST_F(NetRelevanceTest, AnObjectSpawnedAfterAnotherWentIsNotTakenForTheOneTheClientHad) {
    TestManager* server = StartServer();
    server->relevance = NetDistanceRelevance{10, 2};
    TestManager* a = JoinClient(*server);
    NetConnection& toA = *server->Connections().at(0);
    SceneObject* gone = SpawnAt(*server, {5, 0, 0});
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*a, IdOf(gone)) != nullptr; }));
    const arena::NetId goneId = IdOf(gone);
    server->Destroy(gone);
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*a, goneId) == nullptr; }));

    // The newcomers take what the gone object left; the far one is nobody's, the near one A's.
    SceneObject* far = SpawnAt(*server, {50, 0, 0});
    SceneObject* near = SpawnAt(*server, {4, 0, 0});
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*a, IdOf(near)) != nullptr; }));
    StepFor(0.1);
    EXPECT_FALSE(server->IsVisibleTo(*far->GetComponent<NetIdentity>(), toA));
    EXPECT_EQ(PawnOf(*a, IdOf(far)), nullptr);
    EXPECT_TRUE(server->IsVisibleTo(*near->GetComponent<NetIdentity>(), toA));
    LogCapture log;
    far->GetComponent<TestPawn>()->Tell(&toA, 1, {});
    EXPECT_TRUE(log.Contains(LogLevel::Info, "does not have it"));
}

TEST_F(NetRelevanceTest, OwnAndAlwaysRelevantObjectsAndTheirCallsReachClientsTheHookRefuses) {
    TestManager* server = StartServer();
    server->relevance = [](const NetRelevanceQuery&) { return false; };
    TestManager* a = JoinClient(*server);
    TestManager* b = JoinClient(*server);
    const arena::NetId aId = LocalPawn(*a)->GetNetId();
    SceneObject* manager = SpawnAt(*server, {}, true);
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*a, IdOf(manager)) && PawnOf(*b, IdOf(manager)); }));
    EXPECT_EQ(PawnOf(*b, aId), nullptr) << "B has no use for A's player";

    LogCapture log;
    PawnOf(*server, aId)->Shout("mine");
    manager->GetComponent<TestPawn>()->Shout("all");
    ASSERT_TRUE(StepUntil([&] { return PawnOf(*b, IdOf(manager))->Has("rpc:all"); }));
    ASSERT_TRUE(StepUntil([&] { return LocalPawn(*a)->Has("rpc:mine"); }));
    EXPECT_TRUE(PawnOf(*a, IdOf(manager))->Has("rpc:all"));
    EXPECT_FALSE(log.Contains(LogLevel::Info, "unknown object")) << "B was not sent A's call";
}

}  // namespace
}  // namespace arena::testing
