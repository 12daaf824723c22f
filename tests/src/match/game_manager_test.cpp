// The spine's registry on the server: score order, the counters of the dead, alive and dead
// counts, respawn questions, and what it does with destroyed characters.

#include <gtest/gtest.h>

#include "engine/base/log.h"
#include "tests/src/match/match_fixture.h"

namespace arena::testing {
namespace {

using ManagerTest = MatchTest;

// Keeps the row order, so comparing the result with a literal list checks order and membership at
// once.
std::vector<std::string> Names(const std::vector<NetworkGameScore>& rows) {
    std::vector<std::string> names;
    for (const NetworkGameScore& r : rows) names.push_back(r.playerName);
    return names;
}

TEST_F(ManagerTest, ScoresSortByScoreThenByNetId) {
    RecordingManager* server = StartServer();
    // NetIds follow spawn order: a=1, b=2, c=3, d=4, e=5.
    auto* a = SpawnCharacter(*server, "a", 5);
    auto* b = SpawnCharacter(*server, "b", 5);
    auto* c = SpawnCharacter(*server, "c", 6);
    auto* d = SpawnCharacter(*server, "d", -1);
    auto* e = SpawnCharacter(*server, "e", 5);
    // Registered as d, e, b, c, a, which matches neither the spawn order nor the expected one, so
    // the sort alone can produce the result. The tie at 5 is broken by net id: a (1), b (2), e
    // (5). The 6 of c goes first and the -1 of d last.
    for (auto* ch : {d, e, b, c, a}) server->RegisterCharacter(ch);
    const std::vector<NetworkGameScore> rows = server->GetSortedScores();
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"c", "a", "b", "e", "d"}));
    EXPECT_EQ(rows[0], (NetworkGameScore{c->GetNetId(), "c", 6, 0, 0, 0}));
    // The registry itself is left in table order.
    EXPECT_EQ(server->Characters().front().Get(), c);
    // A negative result places the left character earlier. c wins by 6 against 5; b and a tie on
    // score, so b's larger net id makes the result positive; a character compared with itself
    // gives 0.
    EXPECT_LT(c->CompareTo(*a), 0);
    EXPECT_GT(b->CompareTo(*a), 0);
    EXPECT_EQ(a->CompareTo(*a), 0);
}

TEST_F(ManagerTest, DeadCharactersShowZeroOnlyForTheFlagsTheRuleSets) {
    RecordingRule* rule = MakeRule("Zeroing");
    RecordingManager* server = StartServer(rule);
    auto* alive = SpawnCharacter(*server, "alive", 3);
    auto* dead = SpawnCharacter(*server, "dead", 7);
    dead->killCount = 7;
    dead->assistCount = 7;
    dead->dieCount = 7;
    dead->dead = true;
    server->RegisterCharacter(alive);
    server->RegisterCharacter(dead);
    struct Case {
        bool score, kills, assists, deaths;
    };
    // One flag is on per pass, so a flag that zeroed the wrong column would show up as a second 0
    // in the row.
    for (const Case f : {Case{true, false, false, false}, Case{false, true, false, false},
                         Case{false, false, true, false}, Case{false, false, false, true}}) {
        rule->zeroScore = f.score;
        rule->zeroKills = f.kills;
        rule->zeroAssists = f.assists;
        rule->zeroDeaths = f.deaths;
        const auto rows = server->GetSortedScores();
        // Only the score flag moves the dead row: 7 leads at index 0, but a zeroed 0 falls below
        // the 3 of the living character, to index 1.
        const NetworkGameScore& row = rows[f.score ? 1 : 0];
        EXPECT_EQ(row.playerName, "dead") << "a dead score of 0 sorts below 3";
        EXPECT_EQ(row.score, f.score ? 0 : 7);
        EXPECT_EQ(row.killCount, f.kills ? 0 : 7);
        EXPECT_EQ(row.assistCount, f.assists ? 0 : 7);
        EXPECT_EQ(row.dieCount, f.deaths ? 0 : 7);
        EXPECT_EQ(dead->score.Get(), 7) << "the synced field keeps its value";
    }
    // Alive, without a rule, or without a manager: the raw values.
    rule->zeroScore = true;
    // zeroScore stays on for the rest of the test, so each 7 below comes from the one condition
    // taken away: being dead, having a rule, having a manager.
    dead->dead = false;
    EXPECT_EQ(dead->Score(), 7);
    dead->dead = true;
    server->gameRule = nullptr;
    EXPECT_EQ(dead->Score(), 7);
    // The rule goes back first; otherwise the last check would pass for want of a rule and say
    // nothing about the manager.
    server->gameRule = rule;
    dead->RegisterNetworkGameManager(nullptr);
    EXPECT_EQ(dead->Score(), 7);
}

TEST_F(ManagerTest, RegistryIgnoresRepeatsAndSkipsDestroyedCharacters) {
    RecordingManager* server = StartServer();
    auto* a = SpawnCharacter(*server, "a");
    auto* b = SpawnCharacter(*server, "b");
    auto* c = SpawnCharacter(*server, "c");
    // One dead character among the three lets both counts be checked after b is gone.
    c->dead = true;
    server->RegisterCharacter(nullptr);
    // a is passed twice and a null came before it, so five calls must leave three entries.
    for (auto* ch : {a, b, a, c}) server->RegisterCharacter(ch);
    EXPECT_EQ(server->Characters().size(), 3u);
    EXPECT_EQ(a->Manager(), server);

    World::Get().Destroy(&b->Object());
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_EQ(server->Characters().size(), 3u) << "kept until the next score build";
    // The stale entry for b falls in neither count: three entries, but 1 alive and 1 dead.
    EXPECT_EQ(server->CountAliveCharacters(), 1);
    EXPECT_EQ(server->CountDeadCharacters(), 1);
    // Building the scores also prunes the registry, so the size goes from 3 to 2 here. The checks
    // on the stale entry have to come before this call.
    EXPECT_EQ(Names(server->GetSortedScores()), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(server->Characters().size(), 2u);
}

TEST_F(ManagerTest, RespawnQuestionsGoToTheRuleAndAreYesWithoutOne) {
    RecordingRule* rule = MakeRule("NoRespawn");
    rule->respawnAnswer = false;
    RecordingManager* server = StartServer();
    auto* character = SpawnCharacter(*server, "a");
    const RespawnParams paid{true};
    EXPECT_TRUE(character->CanRespawn(paid)) << "no manager";
    server->RegisterCharacter(character);
    EXPECT_TRUE(character->CanRespawn(paid));
    EXPECT_TRUE(character->Respawn(paid));
    // The rule is set on a running server and is consulted from the next question on, so both
    // answers turn from yes to no with no new registration.
    server->gameRule = rule;
    EXPECT_FALSE(character->CanRespawn(paid));
    EXPECT_FALSE(character->Respawn(paid));
}

TEST_F(ManagerTest, StoppingTheServerClearsTheRegistry) {
    RecordingManager* server = StartServer();
    server->RegisterCharacter(SpawnCharacter(*server, "a"));
    server->StopServer();
    EXPECT_TRUE(server->Characters().empty());
}

TEST_F(ManagerTest, ABootSceneLoadedAgainKeepsTheFirstNetworkManager) {
    SceneManager::RegisterScene("Boot", [](const std::string&) {
        // Every load builds another manager, so the second load sets up a rival to the first.
        SceneObject::Create("NetworkManager")->AddComponent<TestGameManager>();
        return true;
    });
    SceneManager::LoadScene("Boot");
    BaseNetworkGameManager* first = BaseNetworkGameManager::Singleton();
    // Fatal, because the pointer is dereferenced at the end of the test.
    ASSERT_NE(first, nullptr);
    SceneManager::LoadScene("Boot");
    FrameLoop::StepFrames(2, 0.02f);
    EXPECT_EQ(World::Get().FindAllOfType<BaseNetworkGameManager>().size(), 1u);
    EXPECT_EQ(BaseNetworkGameManager::Singleton(), first);
    EXPECT_FALSE(first->Object().IsDestroying()) << "the first one keeps the session";
}

}  // namespace
}  // namespace arena::testing
