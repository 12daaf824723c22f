// A map's distance relevance: while its scene object lives, far clients are not sent what lies
// near others, but what goes to everyone (the map's always-relevant manager, its state and calls)
// and a client's own player still reach every client; once the map goes, so does the policy.

#include <gtest/gtest.h>

#include "src/match/distance_relevance_setting.h"
#include "tests/engine/net/net_test_objects.h"

namespace arena::testing {
namespace {

class DistanceRelevanceSettingTest : public NetTest {};

TEST_F(DistanceRelevanceSettingTest, FarClientsMissOnlyWhatIsNearOthersWhileTheMapLives) {
    TestManager* server = StartServer();
    SceneObject* map = SceneObject::Create("Relevance");
    auto* setting = map->AddComponent<DistanceRelevanceSetting>();
    setting->radius = 20;
    setting->hysteresis = 2;
    ASSERT_EQ(setting->Installed(), server);
    ASSERT_TRUE(server->relevance);

    TestManager* a = JoinClient(*server);  // stays at the origin
    TestManager* b = JoinClient(*server);
    const arena::NetId aId = LocalPawn(*a)->GetNetId();
    const arena::NetId bId = LocalPawn(*b)->GetNetId();
    server->FindObject(bId)->Object().GetTransform().SetPosition({200, 0, 0});
    SceneObject* pickup = SpawnAt(*server, {3, 0, 0});
    SceneObject* zone = SpawnAt(*server, {-500, 0, 0}, true);  // far from both
    ASSERT_TRUE(
        StepUntil([&] { return PawnOf(*a, IdOf(pickup)) && PawnOf(*b, IdOf(zone)) && !PawnOf(*b, aId); }));
    StepFor(0.2);
    EXPECT_EQ(PawnOf(*b, IdOf(pickup)), nullptr) << "nothing near A goes to far-away B";
    EXPECT_EQ(PawnOf(*a, bId), nullptr);
    ASSERT_NE(LocalPawn(*b), nullptr) << "B keeps its own player";

    // The manager's state and calls reach both, however far.
    auto* zoneOnServer = zone->GetComponent<TestPawn>();
    zoneOnServer->health = 42;
    zoneOnServer->Shout("shrinking");
    for (TestManager* client : {a, b})
        ASSERT_TRUE(StepUntil([&] {
            TestPawn* copy = PawnOf(*client, IdOf(zone));
            return copy->health.Get() == 42 && copy->Has("rpc:shrinking");
        })) << client->Object().Name();
    // The client's own player gets its calls too, with nobody else near it.
    PawnOf(*server, bId)->Shout("rank");
    ASSERT_TRUE(StepUntil([&] { return LocalPawn(*b)->Has("rpc:rank"); }));

    // The map's scene goes (a scene change respawns everything on every client): the next map
    // must not inherit the policy.
    World::Get().Destroy(map);
    StepFor(0.04);
    EXPECT_FALSE(server->relevance);
}

}  // namespace
}  // namespace arena::testing
