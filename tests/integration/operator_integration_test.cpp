// What an operator runs arena-server with, between processes: a config file under the command
// line, a rotation of rules and maps, the admin console over its socket and the network, votes,
// the idle kick and bans.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/integration/process_fixture.h"

namespace arena::testing {
namespace {

class OperatorProcesses : public ProcessTest {
protected:
    void SetUp() override { ASSERT_EQ(setenv("ARENA_DATA_DIR", (data.Path() / "tests").c_str(), 1), 0); }

    std::string WriteConfig(const std::string& text) {
        const std::string path = (data.Path() / "server.conf").string();
        std::ofstream(path) << text;
        return path;
    }
    /// A headless player on the started server.
    ChildProcess& StartPlayer(const std::string& name, const std::string& behaviour = "wander") {
        return Start(
            name, AppProgram("arena-headless"),
            {"--connect", "127.0.0.1:" + port, "--name", name, "--behaviour", behaviour, "--duration", "30"});
    }
    struct Reply {
        int code = -1;
        std::vector<std::string> lines;
        std::string error;  ///< its stderr
    };
    /// arena-admin with `args`, to its end.
    Reply Admin(const std::vector<std::string>& args) {
        ChildProcess admin(AppProgram("arena-admin"), args, logs.Path() / "admin.log");
        Reply reply;
        reply.code = admin.WaitExit(10).value_or(-1);
        admin.Pump();
        reply.lines = admin.Lines();
        reply.error = ReadFile(logs.Path() / "admin.log");
        return reply;
    }
    Reply AdminSocket(std::vector<std::string> command) {
        command.insert(command.begin(), {"--socket", socketPath});
        return Admin(command);
    }
    /// The line of `reply` that holds `text`; "" when none does.
    static std::string LineWith(const Reply& reply, const std::string& text) {
        for (const std::string& line : reply.lines)
            if (line.find(text) != std::string::npos) return line;
        return {};
    }

    std::string socketPath = (data.Path() / "admin.sock").string();

    /// The values of `key` in the lines of `event`, in order.
    static std::vector<std::string> Fields(const ChildProcess& p, const std::string& event,
                                           const std::string& key) {
        std::vector<std::string> values;
        for (const std::string& line : p.Lines())
            if (line.rfind("event=" + event + " ", 0) == 0) values.push_back(ChildProcess::Field(line, key));
        return values;
    }
};

TEST_F(OperatorProcesses, AConfigFileWithABadLineStopsTheStartNamingTheLine) {
    const std::string path = WriteConfig("# evening room\ngameRule = Deathmatch\nmatch-pause = soon\n");
    ChildProcess& server = LaunchServer({"--config", path});
    EXPECT_EQ(server.WaitExit(15), 2);
    EXPECT_FALSE(server.Has("server_started"));
    EXPECT_TRUE(server.Has("error", {"reason=bad_config"}));
    EXPECT_NE(ReadFile(server.StderrFile()).find(path + ":3: --match-pause needs"), std::string::npos);
}

TEST_F(OperatorProcesses, FlagsOnTheCommandLineOverrideTheConfigFile) {
    const std::string path = WriteConfig(
        "gameRule = BattleRoyale\n"
        "gameBotCount = 1   # one bot\n"
        "print-scores = true\n");
    ChildProcess& server = StartServer({"--config", path, "-gameRule", "Deathmatch"});
    const auto started = server.WaitFor("server_started", {}, 0);
    ASSERT_TRUE(started);
    EXPECT_EQ(ChildProcess::Field(*started, "rule"), "Deathmatch");
    EXPECT_EQ(ChildProcess::Field(*started, "bots"), "1");
    EXPECT_TRUE(server.WaitFor("scores", {}, 5)) << "the file's switch holds";
}

TEST_F(OperatorProcesses, ARotationPlaysItsPairsInOrderAndStartsOver) {
    ChildProcess& server =
        StartServer({"--rotation", "Deathmatch:TestArena,BattleRoyale:TestIsland,Endless:TestArena",
                     "-gameBotCount", "4", "--rule-config", "MatchTime=5", "--match-limit", "20", "--fast",
                     "--matches", "4", "--duration", "3600"});
    EXPECT_EQ(server.WaitExit(90), 0);
    EXPECT_TRUE(server.Has("server_started", {"rule=Deathmatch", "scene=TestArena"}));
    EXPECT_EQ(Fields(server, "match_started", "rule"),
              (std::vector<std::string>{"BattleRoyale", "Endless", "Deathmatch"}));
    EXPECT_EQ(Fields(server, "match_started", "scene"),
              (std::vector<std::string>{"TestIsland", "TestArena", "TestArena"}));
}

TEST_F(OperatorProcesses, AShuffledRotationPlaysEveryPairOnceATimeRound) {
    ChildProcess& server =
        StartServer({"--rotation", "Deathmatch:TestArena,Endless:TestArena,BattleRoyale:TestIsland",
                     "--rotation-shuffle", "-gameBotCount", "4", "--rule-config", "MatchTime=5",
                     "--match-limit", "20", "--fast", "--matches", "3", "--duration", "3600"});
    EXPECT_EQ(server.WaitExit(90), 0);
    std::vector<std::string> rules = Fields(server, "match_ended", "rule");
    std::sort(rules.begin(), rules.end());
    EXPECT_EQ(rules, (std::vector<std::string>{"BattleRoyale", "Deathmatch", "Endless"}));
}

TEST_F(OperatorProcesses, ARotationOfAnUnknownMapStopsTheStart) {
    ChildProcess& server = LaunchServer({"--rotation", "Deathmatch:Nowhere"});
    EXPECT_EQ(server.WaitExit(15), 2);
    EXPECT_TRUE(server.Has("error", {"reason=unknown_scene", "scene=Nowhere"}));
}

TEST_F(OperatorProcesses, EachAdminCommandWorksOverTheLocalSocketAndIsLogged) {
    const std::string config = WriteConfig("gameRule = Deathmatch\nrule-config = MatchTime=600\n");
    ChildProcess& server =
        StartServer({"--config", config, "--admin-socket", socketPath, "--match-pause", "1"});
    struct stat info {};
    ASSERT_EQ(stat(socketPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "only the server's user may talk to the console";
    ChildProcess& alice = StartPlayer("alice");
    ChildProcess& bob = StartPlayer("bob");
    ASSERT_TRUE(server.WaitFor("player_added", {"name=alice"}, 15));
    ASSERT_TRUE(server.WaitFor("player_added", {"name=bob"}, 15));

    const Reply players = AdminSocket({"players"});
    ASSERT_EQ(players.code, 0) << players.error;
    const std::string bobLine = LineWith(players, "name=bob");
    ASSERT_FALSE(bobLine.empty());
    EXPECT_NE(bobLine.find("address=127.0.0.1:"), std::string::npos) << bobLine;
    EXPECT_GE(std::stoi(ChildProcess::Field(bobLine, "ping")), 0) << bobLine;
    EXPECT_FALSE(LineWith(players, "name=alice").empty());

    EXPECT_EQ(AdminSocket({"say", "hello", "all"}).code, 0);
    EXPECT_TRUE(alice.WaitFor("notice", {"text=hello_all"}, 5));

    EXPECT_EQ(AdminSocket({"kick", ChildProcess::Field(bobLine, "id")}).code, 0);
    EXPECT_TRUE(bob.WaitFor("error", {"reason=kicked", "code=10"}, 5));
    EXPECT_EQ(AdminSocket({"kick", "999"}).code, 1);

    std::ofstream(config) << "gameRule = Deathmatch\nrule-config = MatchTime=300\n";
    EXPECT_EQ(AdminSocket({"reload"}).code, 0);
    EXPECT_TRUE(server.WaitFor("admin", {"action=reload", "ok=yes", "settings=MatchTime_300"}, 2));

    EXPECT_EQ(AdminSocket({"ban", "127.0.0.1", "600"}).code, 0);
    EXPECT_TRUE(alice.WaitFor("error", {"reason=banned", "code=12"}, 5))
        << "a ban takes the address's players out";
    const Reply bans = AdminSocket({"bans"});
    EXPECT_FALSE(LineWith(bans, "address=127.0.0.1 ").empty());
    EXPECT_EQ(AdminSocket({"ban", "nowhere", "600"}).code, 1);
    EXPECT_EQ(AdminSocket({"unban", "127.0.0.1"}).code, 0);
    EXPECT_EQ(AdminSocket({"next", "BattleRoyale", "TestIsland"}).code, 0);
    EXPECT_EQ(AdminSocket({"next", "Nothing"}).code, 1);
    EXPECT_EQ(AdminSocket({"end"}).code, 0);
    EXPECT_TRUE(server.WaitFor("match_ended", {"rule=Deathmatch"}, 5));
    EXPECT_TRUE(server.WaitFor("match_started", {"rule=BattleRoyale", "scene=TestIsland"}, 10));

    const Reply unknown = AdminSocket({"frobnicate"});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.error.find("unknown command"), std::string::npos);

    for (const char* action :
         {"players", "say", "kick", "reload", "next", "end", "ban", "bans", "unban", "frobnicate"})
        EXPECT_TRUE(server.WaitFor("admin", {std::string("action=") + action, "from=socket"}, 2)) << action;
}

TEST_F(OperatorProcesses, AWrongNetworkPasswordIsRefusedSlowedAndNeverLogged) {
    const std::string secret = "tr0ub4dor&3-horse";
    const std::string guess = "tr0ub4dor&3-h0rse";
    const std::string secretFile = (data.Path() / "admin.pw").string();
    const std::string guessFile = (data.Path() / "guess.pw").string();
    std::ofstream(secretFile) << secret << "\n";
    std::ofstream(guessFile) << guess << "\n";
    ChildProcess& server = StartServer({"--admin-port", "0", "--admin-password-file", secretFile});
    const auto listening = server.WaitFor("admin_listening", {"address=127.0.0.1"}, 0);
    ASSERT_TRUE(listening) << "the console binds the server's address";
    const std::string adminPort = ChildProcess::Field(*listening, "port");

    const Reply wrong = Admin({"--port", adminPort, "--password-file", guessFile, "players"});
    EXPECT_EQ(wrong.code, 1);
    EXPECT_NE(wrong.error.find("wrong password"), std::string::npos) << wrong.error;
    const Reply tooSoon = Admin({"--port", adminPort, "--password-file", secretFile, "players"});
    EXPECT_EQ(tooSoon.code, 1) << "the source waits after a failure, even with the right password";
    EXPECT_NE(tooSoon.error.find("wait"), std::string::npos) << tooSoon.error;
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const Reply right = Admin({"--port", adminPort, "--password-file", secretFile, "players"});
    EXPECT_EQ(right.code, 0) << right.error;

    EXPECT_TRUE(server.WaitFor("admin", {"action=auth", "ok=no", "failures=1"}, 2));
    EXPECT_TRUE(server.WaitFor("admin", {"action=auth", "ok=yes"}, 2));
    EXPECT_TRUE(server.WaitFor("admin", {"action=players", "ok=yes"}, 2));
    const pid_t pid = std::stoi(ChildProcess::Field(*server.WaitFor("server_started"), "pid"));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(server.WaitExit(10), 0);
    std::string everything = ReadFile(server.StderrFile());
    for (const std::string& line : server.Lines()) everything += line + "\n";
    EXPECT_NE(everything.find("failed sign-in from 127.0.0.1"), std::string::npos) << "the failure is logged";
    EXPECT_EQ(everything.find("tr0ub4dor"), std::string::npos)
        << "neither the password nor the guess is logged";
}

TEST_F(OperatorProcesses, TheNetworkConsoleNeedsAPasswordFromAFileOrTheEnvironment) {
    ChildProcess& server = LaunchServer({"--admin-port", "0"});
    EXPECT_EQ(server.WaitExit(15), 2);
    EXPECT_TRUE(server.Has("error", {"reason=admin_password"}));
}

TEST_F(OperatorProcesses, BansOutliveTheServerAndTurnTheAddressAway) {
    ChildProcess& first = StartServer({"--admin-socket", socketPath});
    ASSERT_EQ(AdminSocket({"ban", "127.0.0.1", "0"}).code, 0);
    const pid_t pid = std::stoi(ChildProcess::Field(*first.WaitFor("server_started"), "pid"));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_EQ(first.WaitExit(10), 0);

    ChildProcess& second = StartServer();
    ChildProcess& player = StartPlayer("carol");
    EXPECT_TRUE(player.WaitFor("error", {"reason=banned", "code=12"}, 10));
    EXPECT_TRUE(second.WaitFor("client_refused", {"reason=banned"}, 5));
    second.Pump();
    EXPECT_FALSE(second.Has("player_added"));
}

TEST_F(OperatorProcesses, AKickVoteOfTheMajorityPassesAndTheTargetLeaves) {
    ChildProcess& server = StartServer();
    ChildProcess& alice = Start("alice", AppProgram("arena-headless"),
                                {"--connect", "127.0.0.1:" + port, "--name", "alice", "--behaviour", "wander",
                                 "--vote-answer", "yes", "--duration", "30"});
    ChildProcess& bob = Start("bob", AppProgram("arena-headless"),
                              {"--connect", "127.0.0.1:" + port, "--name", "bob", "--behaviour", "wander",
                               "--vote-answer", "no", "--duration", "30"});
    ASSERT_TRUE(server.WaitFor("player_added", {"name=alice"}, 15));
    ASSERT_TRUE(server.WaitFor("player_added", {"name=bob"}, 15));
    Start("carol", AppProgram("arena-headless"),
          {"--connect", "127.0.0.1:" + port, "--name", "carol", "--behaviour", "wander", "--vote", "kick bob",
           "--duration", "30"});
    const auto started =
        server.WaitFor("vote", {"state=started", "kind=kick", "target=bob", "caller=carol"}, 15);
    ASSERT_TRUE(started);
    EXPECT_EQ(ChildProcess::Field(*started, "voters"), "2") << "the target does not vote";
    EXPECT_TRUE(alice.WaitFor("notice", {}, 5));
    const auto passed = server.WaitFor("vote", {"state=passed", "kind=kick"}, 10);
    ASSERT_TRUE(passed);
    EXPECT_EQ(ChildProcess::Field(*passed, "yes"), "2");
    EXPECT_EQ(ChildProcess::Field(*passed, "no"), "0") << "the target's own no does not count";
    EXPECT_TRUE(bob.WaitFor("error", {"reason=kicked", "code=10"}, 5));
}

TEST_F(OperatorProcesses, AVoteFailsOnANoMajorityOrItsTimeAndNobodyIsVotedOutByALonePlayer) {
    ChildProcess& server = StartServer({"--vote-time", "2"});
    const auto player = [this](const std::string& name, std::vector<std::string> extra) -> ChildProcess& {
        std::vector<std::string> args{"--connect", "127.0.0.1:" + port, "--name", name, "--behaviour",
                                      "wander",    "--duration",        "30"};
        args.insert(args.end(), extra.begin(), extra.end());
        return Start(name, AppProgram("arena-headless"), args);
    };
    ChildProcess& alice = player("alice", {"--vote", "kick bob"});
    player("bob", {"--vote", "next BattleRoyale TestIsland", "--vote-at", "2"});
    EXPECT_TRUE(alice.WaitFor("notice", {"text=vote__a_kick_needs_3_players_in_the_room"}, 15));
    const auto failed = server.WaitFor("vote", {"state=failed", "kind=next", "rule=BattleRoyale"}, 15);
    ASSERT_TRUE(failed) << "nobody answered in time";
    EXPECT_EQ(ChildProcess::Field(*failed, "yes"), "1");
    server.Pump();
    EXPECT_FALSE(server.Has("vote", {"kind=kick"}));

    player("carol", {"--vote-answer", "no"});
    player("dave", {"--vote-answer", "no"});
    ASSERT_TRUE(server.WaitFor("player_added", {"name=dave"}, 15));
    ASSERT_TRUE(server.WaitFor("player_added", {"name=carol"}, 15));
    player("erin", {"--vote", "next Endless", "--vote-at", "0.5"});
    const auto refused = server.WaitFor("vote", {"state=failed", "kind=next", "rule=Endless"}, 15);
    ASSERT_TRUE(refused);
    EXPECT_EQ(ChildProcess::Field(*refused, "no"), "2");
    EXPECT_EQ(ChildProcess::Field(*refused, "voters"), "5");
}

// An empty server sleeps after 10 s; whoever comes then is served as by a running room.
TEST_F(OperatorProcesses, ASleepingEmptyServerServesItsConsoleItsFirstPlayerAndAStop) {
    ChildProcess& server = StartServer({"--admin-socket", socketPath});
    std::this_thread::sleep_for(std::chrono::seconds(12));
    EXPECT_EQ(AdminSocket({"players"}).code, 0);
    ChildProcess& first = StartPlayer("first");
    EXPECT_TRUE(first.WaitFor("joined", {}, 10));
    EXPECT_TRUE(server.WaitFor("player_added", {"name=first"}, 5));
    const pid_t pid = std::stoi(ChildProcess::Field(*server.WaitFor("server_started"), "pid"));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(server.WaitExit(10), 0);
}

TEST_F(OperatorProcesses, APlayerWithoutInputIsKickedAfterTheIdleTime) {
    ChildProcess& server = StartServer({"--idle-kick", "2"});
    ChildProcess& idler = StartPlayer("idler", "idle");
    ChildProcess& mover = StartPlayer("mover", "wander");
    EXPECT_TRUE(idler.WaitFor("error", {"reason=idle", "code=11"}, 10));
    EXPECT_TRUE(server.WaitFor("idle_kick", {"name=idler"}, 2));
    mover.Pump();
    EXPECT_FALSE(mover.Has("error")) << "a player who moves stays";
    EXPECT_FALSE(server.Has("idle_kick", {"name=mover"}));
}

}  // namespace
}  // namespace arena::testing
