// Matches over a bad link: arena-server behind the fault proxy (loss, jitter, duplicates,
// reordering), with arena-headless fighters joining through it. A match still ends on one table
// everywhere, and a client that dies without a word is cleaned up on the server by its timeout.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>

#include "tests/integration/fault_rig.h"
#include "tests/support/test_support.h"

namespace arena::testing {
namespace {

using Clock = std::chrono::steady_clock;

class FaultRun : public ::testing::Test {
protected:
    void TearDown() override {
        rig.StopProxy();
        if (HasFailure()) {
            for (const auto& f : rig.Fighters()) f->Pump();
            if (rig.Server()) rig.Server()->Pump();
            std::cerr << "proxy seed " << seed << "\n" << rig.Logs();
        }
    }

    const uint64_t seed = std::random_device{}();
    TempDir work;
    FaultRig rig{work.Path()};
};

TEST_F(FaultRun, ADeathmatchOverALossyJitteryLinkEndsOnOneTableEverywhere) {
    constexpr int kMatchSeconds = 14;
    ASSERT_TRUE(rig.StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "3", "--rule-config",
                                 "MatchTime=" + std::to_string(kMatchSeconds), "--match-pause", "30",
                                 "--duration", "50"}));
    ASSERT_TRUE(rig.StartProxy(BadLink(seed)));
    for (const char* name : {"alice", "bob"})
        rig.StartFighter(name, static_cast<int>(seed % 1000) + name[0], 50);
    for (const auto& f : rig.Fighters()) ASSERT_TRUE(f->WaitFor("joined", {}, 25));

    ASSERT_TRUE(rig.Server()->WaitFor("match_ended", {"rule=Deathmatch"}, kMatchSeconds + 10));
    const std::vector<std::string> problems = rig.CompareFinalTables(10);
    for (const std::string& p : problems) ADD_FAILURE() << p;
    for (const auto& f : rig.Fighters()) EXPECT_EQ(f->WaitExit(10), 0);
    // The server serves on into its pause (so a slow end is not cut by its own stop) and stops clean.
    kill(rig.Server()->Pid(), SIGTERM);
    EXPECT_EQ(rig.Server()->WaitExit(10), 0);

    const tools::ProxyStats stats = rig.ProxyStats();
    EXPECT_GT(stats.toServer.dropped, 0u) << "the link lost datagrams both ways";
    EXPECT_GT(stats.toClient.dropped, 0u);
    EXPECT_EQ(stats.clients, 2);
}

TEST_F(FaultRun, ABattleRoyaleOverALossyLinkEndsOnOneTableEverywhere) {
    // The zone and the flight at a fifth of their authored seconds, and a room of five (the rule
    // fills it with three bots), so the last survivor is found within a minute or so; the
    // gathering keeps its length, which the fighters join in.
    constexpr int kBound = 90;
    ASSERT_TRUE(rig.StartServer({"-gameRule", "BattleRoyale", "-gameMaxConnections", "5",
                                 "--zone-time-scale", "0.2", "--exit-after-match", "--duration",
                                 std::to_string(kBound)}));
    ASSERT_TRUE(rig.StartProxy(BadLink(seed)));
    for (const char* name : {"alice", "bob"})
        rig.StartFighter(name, static_cast<int>(seed % 1000) + name[0], kBound);
    ChildProcess& server = *rig.Server();
    ASSERT_TRUE(server.WaitFor("phase", {"state=WaitingForFirstCircle"}, 15));
    for (const auto& f : rig.Fighters()) ASSERT_TRUE(f->WaitFor("joined", {}, 2)) << "came in the gathering";

    ASSERT_TRUE(server.WaitFor("match_ended", {"rule=BattleRoyale"}, kBound - 10));
    for (const std::string& p : rig.CompareFinalTables(10, {.places = true})) ADD_FAILURE() << p;
    for (const std::string& p : CheckPlaces(server, rig.FighterNames())) ADD_FAILURE() << p;
    for (const auto& f : rig.Fighters()) EXPECT_EQ(f->WaitExit(10), 0);
    EXPECT_EQ(server.WaitExit(20), 0) << "one match, then the server stops by itself";

    const tools::ProxyStats stats = rig.ProxyStats();
    EXPECT_GT(stats.toServer.dropped, 0u);
    EXPECT_GT(stats.toClient.dropped, 0u);
}

TEST_F(FaultRun, AClientKilledMidMatchIsCleanedUpOnTheServerWithinItsTimeout) {
    constexpr double kTimeout = 10;  // the server's silence timeout (NetManager::timeout)
    // Without the reconnect grace: the character goes with the connection.
    ASSERT_TRUE(
        rig.StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "2", "--rule-config", "MatchTime=60",
                         "--print-scores", "--duration", "45", "--reconnect-grace", "0"}));
    ASSERT_TRUE(rig.StartProxy(BadLink(seed)));
    ChildProcess& alice = rig.StartFighter("alice", 1, 45);
    ChildProcess& carol = rig.StartFighter("carol", 2, 45);
    ChildProcess& server = *rig.Server();
    ASSERT_TRUE(alice.WaitFor("spawned", {}, 25));
    ASSERT_TRUE(carol.WaitFor("spawned", {}, 25));
    const auto added = server.WaitFor("player_added", {"name=carol"}, 5);
    ASSERT_TRUE(added);
    const std::string carolId = ChildProcess::Field(*added, "id");
    ASSERT_TRUE(server.WaitFor("scores", {"count=4"}, 5)) << "two bots and two players";

    const auto killedAt = Clock::now();
    rig.KillFighter(carol);
    const auto gone = server.WaitFor("client_disconnected", {"id=" + carolId}, kTimeout + 5);
    ASSERT_TRUE(gone) << "the server let go of the dead client";
    const double cleanup = std::chrono::duration<double>(Clock::now() - killedAt).count();
    EXPECT_LE(cleanup, kTimeout + 1);
    std::cerr << "cleanup after SIGKILL: " << cleanup << " s\n";
    EXPECT_EQ(ChildProcess::Field(*gone, "characters"), "3") << "the dead client's character went with it";

    // The next table lists the others only, and the survivor plays on.
    const size_t seen = server.Lines().size();
    std::optional<std::string> after;
    for (int i = 0; i < 30 && !after; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        server.Pump();
        for (size_t l = seen; l < server.Lines().size() && !after; ++l)
            if (server.Lines()[l].rfind("event=scores ", 0) == 0) after = server.Lines()[l];
    }
    ASSERT_TRUE(after);
    EXPECT_EQ(ChildProcess::Field(*after, "count"), "3");
    EXPECT_EQ(after->find(":carol:"), std::string::npos);
    EXPECT_NE(after->find(":alice:"), std::string::npos);
    EXPECT_FALSE(alice.Has("disconnected"));
    EXPECT_FALSE(alice.Has("error"));
}

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, by);) parts.push_back(part);
    return parts;
}

/// The row of `name` in a scores line; "" when it has none.
std::string RowOf(const std::string& scores, const std::string& name) {
    for (const std::string& row : Split(ChildProcess::Field(scores, "rows"), ','))
        if (row.find(":" + name + ":") != std::string::npos) return row;
    return "";
}

TEST_F(FaultRun, AFighterWhoseLinkDiedTakesItsCharacterBackWithItsToken) {
    constexpr int kMatchSeconds = 45;
    ASSERT_TRUE(rig.StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "2", "--rule-config",
                                 "MatchTime=" + std::to_string(kMatchSeconds), "--match-pause", "30",
                                 "--duration", "90"}));
    ASSERT_TRUE(rig.StartProxy(BadLink(seed)));
    const std::string tokenFile = (work.Path() / "carol.token").string();
    rig.StartFighter("alice", 1, 80);
    ChildProcess& carol = rig.StartFighter("carol", 2, 80, {"--reconnect-token-file", tokenFile});
    ChildProcess& server = *rig.Server();
    const auto joined = carol.WaitFor("joined", {}, 25);
    ASSERT_TRUE(joined);
    const std::string netId = ChildProcess::Field(*joined, "netid");
    ASSERT_TRUE(carol.WaitFor("reconnect_token", {"grace=60"}, 10));
    const auto added = server.WaitFor("player_added", {"name=carol"}, 5);
    ASSERT_TRUE(added);
    EXPECT_EQ(ChildProcess::Field(*added, "netid"), netId);
    struct stat info {};
    ASSERT_EQ(stat(tokenFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the token is the owner's alone";
    std::ifstream tokenIn(tokenFile);
    std::string token;
    std::getline(tokenIn, token);
    EXPECT_EQ(token.size(), 32u);

    std::this_thread::sleep_for(std::chrono::seconds(6));  // some fighting first
    carol.Pump();
    rig.KillFighter(carol);
    // Its counters as its device last heard them: the character keeps at least these.
    std::string kills = "0", level = "1";
    for (const std::string& line : carol.Lines())
        if (line.rfind("event=score ", 0) == 0) {
            kills = ChildProcess::Field(line, "kills");
            level = ChildProcess::Field(line, "level");
        }
    const auto gone = server.WaitFor("client_disconnected", {"id=" + ChildProcess::Field(*added, "id")}, 16);
    ASSERT_TRUE(gone);
    EXPECT_EQ(ChildProcess::Field(*gone, "characters"), "4") << "carol's character stands in the match";

    ChildProcess& back = rig.StartFighter("carol", 3, 80, {"--reconnect-token-file", tokenFile});
    const auto rejoined = back.WaitFor("joined", {}, 25);
    ASSERT_TRUE(rejoined);
    EXPECT_EQ(ChildProcess::Field(*rejoined, "netid"), netId) << "the same character, not a new one";
    // The server's second player_added for carol: the old character under the new connection.
    std::vector<std::string> adds;
    for (int i = 0; i < 50 && adds.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        server.Pump();
        adds.clear();
        for (const std::string& line : server.Lines())
            if (line.rfind("event=player_added ", 0) == 0 && ChildProcess::Field(line, "name") == "carol")
                adds.push_back(line);
    }
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(ChildProcess::Field(adds[1], "netid"), netId);
    EXPECT_NE(ChildProcess::Field(adds[1], "id"), ChildProcess::Field(*added, "id"));
    EXPECT_EQ(ChildProcess::Field(adds[1], "characters"), "4");

    ASSERT_TRUE(server.WaitFor("match_ended", {"rule=Deathmatch"}, kMatchSeconds + 15));
    for (const std::string& p : rig.CompareFinalTables(10)) ADD_FAILURE() << p;
    const auto final = server.WaitFor("scores", {}, 5);
    ASSERT_TRUE(final);
    EXPECT_EQ(ChildProcess::Field(*final, "count"), "4") << "no second character for carol";
    const std::vector<std::string> row = Split(RowOf(*final, "carol"), ':');
    ASSERT_EQ(row.size(), 7u) << *final;
    EXPECT_EQ(row[0], netId) << "carol's row is the first character's";
    EXPECT_GE(std::stoi(row[3]), std::stoi(kills)) << "kills kept";
    EXPECT_GE(std::stoi(row[6]), std::stoi(level)) << "level kept";
    kill(server.Pid(), SIGTERM);
    EXPECT_EQ(server.WaitExit(10), 0);
    EXPECT_EQ(rig.Logs().find(token), std::string::npos) << "the token is in no line of any process";
}

// A fleet server plays one match and stops. At 20 % loss its last messages (the end, the final
// table) need repeating, and so does the stop: the stop waits for them instead of cutting them
// off. A few seeded runs side by side; the load run of docs/perf.md runs twenty.
TEST(FaultRuns, AServerThatStopsAfterItsMatchGetsTheEndToEveryFighterOverAVeryLossyLink) {
    constexpr int kMatchSeconds = 12;
    struct Run {
        explicit Run(uint64_t s) : seed(s) {}
        uint64_t seed;
        TempDir work;
        FaultRig rig{work.Path()};
    };
    std::vector<std::unique_ptr<Run>> runs;
    for (const uint64_t seed : {1, 2, 3}) {
        Run& run = *runs.emplace_back(std::make_unique<Run>(seed));
        ASSERT_TRUE(run.rig.StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "2", "--rule-config",
                                         "MatchTime=" + std::to_string(kMatchSeconds), "--exit-after-match",
                                         "--duration", "60"}));
        tools::FaultSettings faults;
        faults.loss = 0.2;
        faults.delayMs = 100;
        faults.jitterMs = 50;
        faults.seed = seed;
        ASSERT_TRUE(run.rig.StartProxy(faults));
        for (const char* name : {"alice", "bob", "carol"})
            run.rig.StartFighter(name, static_cast<int>(seed * 10) + name[0], 60);
    }
    for (const auto& run : runs) {
        SCOPED_TRACE("proxy seed " + std::to_string(run->seed));
        FaultRig& rig = run->rig;
        ASSERT_TRUE(rig.Server()->WaitFor("match_ended", {}, kMatchSeconds + 30));
        std::vector<std::string> problems = rig.CompareFinalTables(15);
        // Here the end and the final table must arrive; a fighter's own counters against the
        // server's are the other fault tests' matter.
        std::erase_if(problems, [](const std::string& p) { return p.find("'s own ") != std::string::npos; });
        // A join lost on such a link is not this test's matter: whoever played must see the end.
        int played = 0;
        for (size_t i = 0; i < rig.Fighters().size(); ++i) {
            rig.Fighters()[i]->Pump();
            if (rig.Fighters()[i]->Has("joined")) {
                ++played;
                continue;
            }
            std::erase_if(problems,
                          [&](const std::string& p) { return p.rfind(rig.FighterNames()[i] + " ", 0) == 0; });
        }
        EXPECT_GE(played, 2);
        for (const std::string& p : problems) ADD_FAILURE() << p;
        EXPECT_EQ(rig.Server()->WaitExit(15), 0) << "the stop is bounded";
        rig.StopProxy();
        if (::testing::Test::HasFailure()) std::cerr << "proxy seed " << run->seed << "\n" << rig.Logs();
    }
}

}  // namespace
}  // namespace arena::testing
