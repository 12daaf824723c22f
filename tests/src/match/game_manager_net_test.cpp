// The spine between a server and its clients in one process over ENet: what a client gets when it
// becomes ready, the once-a-second ticks before and after the end, rule names, kill notices,
// players that cannot be made and players that leave.

#include <gtest/gtest.h>

#include "engine/base/log.h"
#include "engine/base/time.h"
#include "src/match/base_network_game_instance.h"
#include "tests/src/match/match_fixture.h"

namespace arena::testing {
namespace {

using SpineTest = MatchTest;

// Both managers live in one process, so adding the rule to GameRules lets the client turn the name
// "Duel" back into the very object the server runs. That is why the test can compare pointers.
TEST_F(SpineTest, ReadyClientGetsScoresThenRuleThenStatus) {
    RecordingRule* rule = MakeRule("Duel");
    BaseNetworkGameInstance::GameRules().Add("Duel", rule);
    RecordingManager* server = StartServer(rule);
    RecordingManager* client = JoinClient(*server, "ann");
    // The status is expected third, so once it has arrived the first three entries can be checked
    // by index.
    ASSERT_TRUE(StepUntil([&] { return client->Count("status:") >= 1; }));
    ASSERT_GE(client->received.size(), 3u);
    EXPECT_EQ(client->received[0], "scores:") << "the table as it was when the client became ready";
    EXPECT_EQ(client->received[1], "rule:Duel");
    EXPECT_EQ(client->received[2], "status:on");
    EXPECT_EQ(client->gameRule, rule);
    EXPECT_GE(rule->initialClientObjectsCalls, 1);
    ASSERT_EQ(server->Characters().size(), 1u);
    EXPECT_EQ(server->Characters()[0]->playerName.Get(), "ann");
    EXPECT_EQ(LocalCharacter(*client)->playerName.Get(), "ann") << "the name travels in the synced field";
}

// A three-second match is followed through its end: tables and statuses come together while it
// runs, and then only statuses.
TEST_F(SpineTest, TicksSendScoresAndStatusOnceASecondAndScoresStopAtTheEnd) {
    RecordingRule* rule = MakeRule("Timed");
    rule->optionMatchTime = true;
    rule->matchTime = 3;
    RecordingManager* server = StartServer(rule);
    RecordingManager* client = JoinClient(*server, "ann");
    // Joining has already delivered a table and a status, so the counts below are differences from
    // these baselines.
    const int scores0 = client->Count("scores:"), status0 = client->Count("status:");
    StepFor(2.0);
    // Two seconds end right on a tick, and the packet may still be on its way; waiting for the
    // second status settles that before the tables are counted.
    ASSERT_TRUE(StepUntil([&] { return client->Count("status:") >= status0 + 2; }));
    EXPECT_EQ(client->Count("scores:") - scores0, 2) << "one table per second";
    // Count matches by prefix, so "scores:" takes in every table while "scores:ann=0" leaves out
    // the empty one sent at ready.
    EXPECT_EQ(client->Count("scores:ann=0"), client->Count("scores:") - 1) << "the first one came before ann";
    EXPECT_FALSE(server->IsMatchEnded());

    ASSERT_TRUE(StepUntil([&] { return client->Count("status:ended") >= 1; }));
    const double endedAt = Time::UnscaledTime();
    EXPECT_TRUE(server->IsMatchEnded());
    // The limit is 3 s but the end is noticed on a tick, up to one second later. The extra 0.05
    // leaves room for about two frames of 0.02 s.
    EXPECT_NEAR(server->MatchEndedAt(), 3.0, 1.05) << "latched by the first tick after the end";
    EXPECT_TRUE(client->IsMatchEnded());
    EXPECT_EQ(client->RemainsMatchTime(), 0.0f);
    const int scoresAtEnd = client->Count("scores:");
    // Two more statuses after the first ended one span about two seconds, long enough for a stray
    // table to show up. The clock check below also proves that they came a second apart and not in
    // a burst.
    ASSERT_TRUE(StepUntil([&] { return client->Count("status:ended") >= 3; }));
    EXPECT_EQ(client->Count("scores:"), scoresAtEnd) << "no table after the end";
    EXPECT_GT(Time::UnscaledTime(), endedAt + 1.9);

    // A later client gets the rule and the status, but no table.
    RecordingManager* late = JoinClient(*server, "bob");
    // Waiting for a second status takes bob past what he got on becoming ready, so a tick after
    // the end is shown to send him no table either.
    ASSERT_TRUE(StepUntil([&] { return late->Count("status:ended") >= 2; }));
    EXPECT_EQ(late->Count("scores:"), 0);
    EXPECT_EQ(late->Count("rule:Timed"), 1);
    EXPECT_TRUE(late->IsMatchEnded());
}

// Points scored between the last tick's table and the end are on the server's final table, so
// the clients' last table must carry them too.
TEST_F(SpineTest, TheClientsLastTableIsTheServersFinalOne) {
    // The score changes in the gap between the last running tick and the tick that finds the match
    // ended. With a 3 s limit the wait stops at under 0.5 s left.
    RecordingRule* rule = MakeRule("Timed");
    rule->optionMatchTime = true;
    rule->matchTime = 3;
    RecordingManager* server = StartServer(rule);
    RecordingManager* client = JoinClient(*server, "ann");
    // Past the last tick before the end: the next one comes once the rule has ended.
    ASSERT_TRUE(StepUntil([&] { return rule->RemainsMatchTime() < 0.5f; }));
    // Checks the starting point: the client still holds the old table, so the 7 can only come from
    // a later one.
    ASSERT_EQ(client->LastOf("scores:"), "scores:ann=0");
    ASSERT_EQ(server->Characters().size(), 1u);
    server->Characters()[0]->score = 7;
    // The table is read as soon as the ended status is seen, so the final table must arrive no
    // later than that status.
    ASSERT_TRUE(StepUntil([&] { return client->Count("status:ended") >= 1; }));
    EXPECT_EQ(client->LastOf("scores:"), "scores:ann=7");
}

// With no rule there is nothing to name or time, yet the once-a-second tables still go out: 2.1 s
// covers two ticks.
TEST_F(SpineTest, WithoutARuleScoresGoOutAndStatusDoesNot) {
    RecordingManager* server = StartServer();
    RecordingManager* client = JoinClient(*server, "ann");
    StepFor(2.1);
    EXPECT_GE(client->Count("scores:ann=0"), 2);
    EXPECT_EQ(client->Count("status:"), 0);
    EXPECT_EQ(client->Count("rule:"), 0);
}

// The server's rule is deliberately not added to GameRules, so the client gets a name it cannot
// look up and must keep the rule it started with.
TEST_F(SpineTest, UnknownRuleNameLeavesTheClientsRule) {
    RecordingRule* serverRule = MakeRule("OnlyOnServer");
    RecordingRule* known = MakeRule("Known");
    BaseNetworkGameInstance::GameRules().Add("Known", known);
    RecordingManager* server = StartServer(serverRule);
    // StartClient takes no rule, so this client is made by hand with one already set and pointed
    // at the server's port.
    RecordingManager* client =
        MakeManager("ann", known, [&](RecordingManager& c) { c.networkPort = server->Port(); });
    ASSERT_TRUE(client->StartGameClient());
    // The name is recorded on arrival even though it matches no known rule, which shows that the
    // client got the message and did not just miss it.
    ASSERT_TRUE(StepUntil([&] { return client->Count("rule:OnlyOnServer") == 1; }));
    EXPECT_EQ(client->gameRule, known);
    EXPECT_EQ(serverRule->initialClientObjectsCalls, 0);
}

// One notice is sent by the server and one is tried from a client; only the first may reach
// players or reporters.
TEST_F(SpineTest, KillNoticesReachEveryClientAndOnlyAServerSendsThem) {
    RecordingManager* server = StartServer();
    RecordingManager* a = JoinClient(*server, "ann");
    RecordingManager* b = JoinClient(*server, "bob");
    std::vector<std::string> reported;
    BaseNetworkGameManager::onServerKillNotify().Add(
        [&](const std::string& killer, const std::string& victim, const std::string& weapon) {
            reported.push_back(killer + ">" + victim + ":" + weapon);
        });
    server->SendKillNotify("ann", "bob", "");
    ASSERT_TRUE(StepUntil([&] { return a->Count("kill:") == 1 && b->Count("kill:") == 1; }));
    EXPECT_EQ(b->received.back(), "kill:ann>bob:") << "an absent weapon id arrives empty";
    a->SendKillNotify("x", "y", "z");
    // Leaves time for a wrongly sent notice to arrive; counting at once would pass even if one
    // were on its way.
    StepFor(0.2);
    // The total of 2 is the server's single notice, once at each client.
    EXPECT_EQ(a->Count("kill:") + b->Count("kill:"), 2) << "a client sends nothing";
    EXPECT_EQ(reported, std::vector<std::string>{"ann>bob:"}) << "the server's reporters hear each notice sent, once";
}

// The failure is switched on before the client starts, so its first join request runs into it.
TEST_F(SpineTest, APlayerThatCannotBeMadeLogsOneErrorAndIsNotRegistered) {
    RecordingManager* server = StartServer();
    server->failNewCharacter = true;
    LogCapture log;
    // StartClient is used because JoinClient waits for a player, and here none will come.
    RecordingManager* client = StartClient(*server, "ann");
    ASSERT_TRUE(StepUntil([&] { return log.Count(LogLevel::Error) > 0; }));
    // Keeps running after the first error so that a repeat would be counted.
    StepFor(0.2);
    // The error names the connection's id, read from the server's only connection.
    const std::string expected =
        "Cannot create new character for player " + std::to_string(server->Connections()[0]->Id());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, expected));
    EXPECT_TRUE(server->Characters().empty());
    EXPECT_EQ(server->PlayerCount(), 0);
    EXPECT_TRUE(client->IsClientConnected()) << "the join message itself was fine";
}

TEST_F(SpineTest, FurtherPlayersOfAConnectionAreRefusedBeforeAnyIsMadeWithOneWarning) {
    RecordingManager* server = StartServer();
    RecordingManager* client = JoinClient(*server, "ann");
    // Capturing starts after ann has joined, so only messages caused by the extra requests are
    // counted.
    LogCapture log;
    // Tries the id 0 twice as well as 1 to 3, so both repeated and new ids are covered. Each call
    // returns true because the request does leave the client; the refusal happens on the server.
    for (int16_t id : {0, 1, 2, 3, 0}) {
        NameJoinMessage again;
        again.playerName = "ann" + std::to_string(id);
        ASSERT_TRUE(client->ClientAddPlayer(id, &again));
    }
    ASSERT_TRUE(StepUntil([&] { return log.Contains(LogLevel::Warning, "refused"); }));
    StepFor(0.2);
    EXPECT_EQ(server->Characters().size(), 1u) << "one scored character per connection";
    EXPECT_EQ(server->PlayerCount(), 1);
    // Server and client share one World, so ann counts twice: the server's object and the client's
    // copy. A further character made for a refused request would raise this above 2.
    EXPECT_EQ(World::Get().FindAllOfType<TestScoredCharacter>().size(), 2u)
        << "server's and client's ann";
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << "nothing was cloned and thrown away";
    // Five refused requests give a single warning, so a client cannot fill the log by repeating
    // them.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(client->IsClientConnected()) << "a few extra requests are no reason to drop it";
}

// The registry must follow the connections: when ann leaves, bob has to move up to be the only
// entry.
TEST_F(SpineTest, LeavingTakesTheCharacterOutOfTheRegistry) {
    RecordingManager* server = StartServer();
    RecordingManager* a = JoinClient(*server, "ann");
    JoinClient(*server, "bob");
    ASSERT_EQ(server->Characters().size(), 2u);
    a->StopClient();
    ASSERT_TRUE(StepUntil([&] { return server->ConnectionCount() == 1; }));
    // Checked with no further frame, so the character must be gone from the registry by the time
    // the connection count has dropped.
    ASSERT_EQ(server->Characters().size(), 1u);
    EXPECT_EQ(server->Characters()[0]->playerName.Get(), "bob");
    StepFor(0.1);
    EXPECT_EQ(server->PlayerCount(), 1);
}

// The same code must come once through the manager's own OnClientError and once through the static
// event.
TEST_F(SpineTest, AFullServerRaisesTheClientErrorWithItsCode) {
    std::vector<int32_t> raised;
    BaseNetworkGameManager::onClientError().Add([&](int32_t code) { raised.push_back(code); });
    // Room for one connection only: ann takes it, so bob has to be started with StartClient, which
    // does not wait for a player.
    RecordingManager* server = StartServer(nullptr, 1);
    JoinClient(*server, "ann");
    RecordingManager* second = StartClient(*server, "bob");
    ASSERT_TRUE(StepUntil([&] { return !second->clientErrors.empty(); }));
    EXPECT_EQ(second->clientErrors, std::vector<int>{4});
    EXPECT_EQ(raised, std::vector<int32_t>{4});
}

// A host is server and client in one manager, so its local character is the registry's own object
// and not a second copy.
TEST_F(SpineTest, AHostsOwnClientIsAPlayerWithTheMatchMessages) {
    RecordingRule* rule = MakeRule("Duel");
    BaseNetworkGameInstance::GameRules().Add("Duel", rule);
    RecordingManager* host = StartHost(rule);
    ASSERT_TRUE(StepUntil([&] { return host->Count("status:") >= 1; }));
    // at() checks the range, so a list that is too short throws here instead of being read past
    // its end.
    EXPECT_EQ(host->received.at(1), "rule:Duel");
    ASSERT_EQ(host->Characters().size(), 1u);
    BaseNetworkGameCharacter* local = BaseNetworkGameCharacter::Local();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local, host->Characters()[0].Get());
    EXPECT_EQ(local->Manager(), host);
    // Local() is read one frame after the destroy and must then give null, not a pointer to the
    // destroyed object.
    World::Get().Destroy(&local->Object());
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_EQ(BaseNetworkGameCharacter::Local(), nullptr) << "reads empty once its object is gone";
}

// Plays a one-second match with one bot to its end, starts the next, and checks what is kept (ann
// on both sides), what is replaced (the bot) and what is reset (the counters and the end).
TEST_F(SpineTest, NextMatchKeepsThePlayersFromZeroReplacesTheBotsAndClearsClientsEnds) {
    RecordingRule* rule = MakeRule("Timed");
    rule->optionMatchTime = true;
    rule->matchTime = 1;
    rule->optionBotCount = true;
    rule->botCount = 1;
    RecordingManager* server = StartServer(rule);
    RecordingManager* client = JoinClient(*server, "ann");
    ASSERT_TRUE(StepUntil([&] { return client->IsMatchEnded(); }));
    ASSERT_EQ(server->Characters().size(), 2u);
    // Kept for the pointer comparison near the end: the same object shows that ann was not spawned
    // again on the client.
    BaseNetworkGameCharacter* ann = LocalCharacter(*client);
    BaseNetworkGameCharacter* annOnServer = nullptr;
    // Looks ann up by name because the registry also holds the bot, and the test does not rely on
    // their order.
    for (const auto& c : server->Characters())
        if (c->playerName.Get() == "ann") annOnServer = c.Get();
    ASSERT_NE(annOnServer, nullptr);
    // Values other than zero, so that the reset can be seen.
    annOnServer->score = 7;
    annOnServer->killCount = 2;
    annOnServer->dieCount = 1;

    // No frame runs between this call and the counter checks, so the reset and the bot's removal
    // must be done before it returns.
    server->StartNextMatch();
    EXPECT_FALSE(server->IsMatchEnded());
    EXPECT_FALSE(rule->IsMatchEnded());
    ASSERT_EQ(server->Characters().size(), 1u) << "the last match's bot went";
    EXPECT_EQ(annOnServer->score.Get(), 0);
    EXPECT_EQ(annOnServer->killCount.Get(), 0);
    EXPECT_EQ(annOnServer->dieCount.Get(), 0);
    // The replacement bot comes in a later frame, which takes the count from 1 back to 2.
    ASSERT_TRUE(StepUntil([&] { return server->Characters().size() == 2; })) << "the rule adds a new bot";
    // One call for each match; a bot carried over would leave this at 1.
    EXPECT_EQ(rule->newBotCalls, 2);
    ASSERT_TRUE(StepUntil([&] { return !client->IsMatchEnded(); })) << "the running match's status clears the end";
    EXPECT_EQ(client->MatchEndedAt(), 0.0f);
    EXPECT_EQ(LocalCharacter(*client), ann) << "the client kept its player";
    ASSERT_TRUE(StepUntil([&] { return client->IsMatchEnded(); })) << "and the next match ends too";
}

// Whom a device watches: only one without a living character of its own may; next and previous
// go round the living in NetId order, and when the watched one falls the next is watched.
TEST_F(SpineTest, ASpectatorGoesRoundTheLivingAndOnWhenTheWatchedOneFalls) {
    RecordingManager* server = StartServer();
    RecordingManager* viewer = JoinClient(*server, "viewer");
    int spectatings = 0;
    // Counts the answers, so that a new one can be told from the one already held.
    Subscription counting = BaseNetworkGameManager::onSpectating().Add(
        viewer->Life(), [&](const OpMsgSpectating&) { ++spectatings; });
    std::vector<TestScoredCharacter*> others;
    // Spawned in the order a, b, c, which is the NetId order the steps below expect. They do not
    // come through a join, so the test registers them itself.
    for (const char* name : {"a", "b", "c"}) {
        others.push_back(SpawnCharacter(*server, name));
        server->RegisterCharacter(others.back());
    }
    // Asks for a step (0 keeps or picks one, 1 is next, -1 is previous) and returns the name in
    // the answer. The count is taken before asking so that the answer cannot be missed. EXPECT is
    // used because ASSERT cannot stand in a function that returns a value.
    const auto watching = [&](int32_t step) {
        const int before = spectatings;
        viewer->ClientSpectate(step);
        EXPECT_TRUE(StepUntil([&] { return spectatings > before; })) << "answered";
        return viewer->ClientSpectating().playerName;
    };
    viewer->ClientSpectate(1);
    StepFor(0.3);
    EXPECT_EQ(spectatings, 0) << "a device whose character lives plays it";

    auto* own = dynamic_cast<TestScoredCharacter*>(server->Characters()[0].Get());
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->playerName.Get(), "viewer");
    // Set on the server's object: the flag is not replicated, and it is the server that decides
    // who may watch.
    own->dead = true;
    EXPECT_EQ(watching(0), "a") << "the first of the living, not its own";
    EXPECT_EQ(viewer->ClientSpectating().alive, 3);
    EXPECT_EQ(watching(1), "b");
    EXPECT_EQ(watching(1), "c");
    EXPECT_EQ(watching(1), "a") << "round again";
    // One back from a goes round to c, which leaves c watched for the next step.
    EXPECT_EQ(watching(-1), "c");

    others[2]->dead = true;  // c falls
    const int before = spectatings;
    // The viewer asks for nothing here; the server must send the change by itself.
    ASSERT_TRUE(StepUntil([&] { return spectatings > before; }));
    EXPECT_EQ(viewer->ClientSpectating().playerName, "a") << "the next one after c";
    EXPECT_EQ(viewer->ClientSpectating().alive, 2);
    // The living are now a and b, so one back from a skips the fallen c and gives b.
    EXPECT_EQ(watching(-1), "b");
}

}  // namespace
}  // namespace arena::testing
