/*
 * Tests the gameplay manager's level curves, its lookup tables for spawnable objects and
 * attributes, the choice of spawn positions, and what it permits during and after a match.
 * MakeGameplay takes a callback that fills in the manager's lists, from which the name tables are
 * built. Placing objects also needs a running server, so those tests start one and count the
 * networked objects in the world. The last test adds a network manager with a game rule, whose end
 * of match withdraws the permissions.
 */
#include <gtest/gtest.h>

#include "engine/net/net_hash.h"
#include "engine/scene/transform.h"
#include "src/data/spawn_area.h"
#include "src/combat/death_match_network_game_rule.h"
#include "src/combat/game_network_manager.h"
#include "tests/src/combat/combat_test.h"

namespace arena::testing {
namespace {

class GameplayTest : public CombatTest {
protected:
    // The NetIdentity lets copies be spawned over the network, and it is also what CountNamed
    // searches for. The template itself is not counted.
    TemplateRef<SceneObject> Spawnable(const char* name) {
        SceneObject* t = World::Get().CreateTemplate(name);
        t->AddComponent<NetIdentity>();
        return TemplateRef<SceneObject>(t, name);
    }
    // Matches by prefix, so a copy with something added to its name still counts. An object named
    // Boost2 would count as Boost too.
    static int CountNamed(const char* name) {
        int n = 0;
        for (NetIdentity* id : World::Get().FindAllOfType<NetIdentity>())
            if (id->Object().Name().rfind(name, 0) == 0) ++n;
        return n;
    }
};

TEST_F(GameplayTest, CurvesRunFromTheirMinimumToTheirMaximum) {
    GameplayManager* g = MakeGameplay();
    EXPECT_EQ(g->GetExp(1), 20);
    EXPECT_EQ(g->GetRewardExp(1), 8);
    EXPECT_EQ(g->GetKillScore(1), 10);
    // The curves reach their maximum at level 1000 and stay flat beyond it, so 5000 gives the same
    // values.
    for (int level : {1000, 5000}) {
        EXPECT_EQ(g->GetExp(level), 1023050);
        EXPECT_EQ(g->GetRewardExp(level), 409220);
        EXPECT_EQ(g->GetKillScore(level), 511525);
    }
}

TEST_F(GameplayTest, TablesKeepTheFirstTemplateAndTheLastAttribute) {
    TemplateRef<SceneObject> first = Spawnable("Boost");
    SceneObject* second = World::Get().CreateTemplate("Boost2");
    auto* a1 = Item<CharacterAttributes>("Tough");
    auto* a2 = Item<CharacterAttributes>("Tough");
    GameplayManager* g = MakeGameplay([&](GameplayManager& m) {
        // The second entry clashes through the name in its reference, "Boost", although its
        // template was created as Boost2. The third has no template and must be passed over
        // without adding a key.
        m.powerUps = {{first, 1}, {TemplateRef<SceneObject>(second, "Boost"), 2}, {{}, 3}};
        m.availableAttributes = {a1, a2};
    });
    ASSERT_NE(g->powerUpEntities.Find("Boost"), nullptr);
    EXPECT_EQ(g->powerUpEntities.Find("Boost")->Get(), first.Get()) << "the first template of a name wins";
    EXPECT_EQ(g->powerUpEntities.Size(), 1u) << "entries without a template are skipped";
    ASSERT_NE(g->attributes.Find("Tough"), nullptr);
    EXPECT_EQ(*g->attributes.Find("Tough"), a2) << "the last attribute of a name wins";
}

TEST_F(GameplayTest, SpawnPositionsComeFromAreasOrTheOrigin) {
    GameplayManager* none = MakeGameplay();
    EXPECT_EQ(none->GetCharacterSpawnPosition(), Vector3{});
    SceneObject* a = SceneObject::Create("area");
    a->GetTransform().SetPosition({10, 2, -4});
    auto* area = a->AddComponent<SpawnArea>();
    // Only the character list gets an area, so pickups must still fall back to the origin: the two
    // lists are independent.
    none->characterSpawnAreas = {Ref<SpawnArea>(area)};
    EXPECT_EQ(none->GetCharacterSpawnPosition(), (Vector3{10, 2, -4})) << "a zero-size area is its centre";
    EXPECT_EQ(none->GetPickupSpawnPosition(), Vector3{});
}

TEST_F(GameplayTest, SecondManagerDestroysItselfAndSpawnsNothing) {
    TemplateRef<SceneObject> boost = Spawnable("Boost");
    // The amounts differ, so the count tells which manager placed the copies: 2 is the first
    // alone, 3 the duplicate alone and 5 both.
    GameplayManager* first = MakeGameplay([&](GameplayManager& m) { m.powerUps = {{boost, 2}}; });
    MakeGameplay([&](GameplayManager& m) { m.powerUps = {{boost, 3}}; });
    EXPECT_EQ(GameplayManager::Singleton(), first);
    StartServer();  // spawns the scene's networked objects, the duplicate too if it is still there
    EXPECT_EQ(CountNamed("Boost"), 2) << "amount copies at the start on the server, none from the duplicate";
    // The condition never holds, so this just lets the world run briefly. The duplicate must be
    // gone afterwards without having taken the singleton with it.
    StepUntil([] { return false; }, 0.05);
    EXPECT_EQ(GameplayManager::Singleton(), first);
    EXPECT_EQ(World::Get().FindAllOfType<GameplayManager>().size(), 1u);
}

TEST_F(GameplayTest, SpawningIsServerOnlyAndByKnownName) {
    NetManager* server = MakeNet("Server");  // the persistent network manager exists before the scene
    server->networkPort = 0;
    TemplateRef<SceneObject> boost = Spawnable("Boost");
    // An amount of 0 still enters the template in the table, which is what lets the later call
    // spawn it by name.
    GameplayManager* g = MakeGameplay([&](GameplayManager& m) { m.powerUps = {{boost, 0}}; });
    g->SpawnPowerUp("Boost");
    EXPECT_EQ(CountNamed("Boost"), 0) << "no server: silent";
    ASSERT_TRUE(server->StartServer());
    ASSERT_TRUE(g->IsServer());
    EXPECT_EQ(CountNamed("Boost"), 0) << "amount 0 places nothing";
    g->SpawnPowerUp("Nope");
    // Boost is listed as a power-up, and SpawnPickup looks in the pickup table, so the name is
    // unknown there.
    g->SpawnPickup("Boost");
    EXPECT_EQ(CountNamed("Boost"), 0) << "unknown names and the other table";
    g->SpawnPowerUp("Boost", {1, 0, 1});
    EXPECT_EQ(CountNamed("Boost"), 1) << "still registered, spawnable by name";
    // Clients look templates up by the hash of their name, so the server side must have registered
    // this one under the same hash.
    EXPECT_NE(server->FindTemplate(NetNameHash("Boost")), nullptr) << "registered for clients";
}

TEST_F(GameplayTest, PermissionsCloseWhenTheMatchEnds) {
    GameplayManager* g = MakeGameplay();
    CharacterEntity* c = SceneObject::Create("c")->AddComponent<CharacterEntity>();
    // Without a match manager there is no match that could have ended, so the three permissions
    // default to yes.
    EXPECT_TRUE(g->CanAttack(*c) && g->CanReceiveDamage(*c) && g->CanRespawn(*c)) << "no match manager";

    auto* rule = Item<DeathMatchNetworkGameRule>("Short");
    // A short match, set before the server starts, lets the wait below reach the end of it.
    rule->matchTime = 1;
    auto* net = SceneObject::Create("net")->AddComponent<GameNetworkManager>();
    net->gameRule = rule;
    net->networkPort = 0;
    ASSERT_TRUE(net->StartServer());
    EXPECT_TRUE(g->CanAttack(*c)) << "while the match runs";
    ASSERT_TRUE(StepUntil([&] { return net->IsMatchEnded(); }));
    EXPECT_FALSE(g->CanAttack(*c));
    EXPECT_FALSE(g->CanReceiveDamage(*c));
    EXPECT_FALSE(g->CanRespawn(*c));
}

}  // namespace
}  // namespace arena::testing
