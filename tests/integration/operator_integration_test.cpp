// What an operator runs arena-server with, between processes: a config file under the command
// line, a rotation of rules and maps, the admin console over its socket and the network, votes,
// the idle kick and bans.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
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

}  // namespace
}  // namespace arena::testing
