// arena-swarm between processes: a full room of protocol-level players through a whole short
// match, a churn run, a server with fewer slots than players, the players' rejoin after a rule and
// map change, and the refusals of bad flags.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/integration/process_fixture.h"

namespace arena::testing {
namespace {

// An empty value reads as -1, so an absent count fails the equals-zero and greater-than-zero
// checks below instead of passing as 0. std::stoi throws on text without a number, which gtest
// reports as a failed test.
int IntField(const std::string& line, const std::string& key) {
    const std::string value = ChildProcess::Field(line, key);
    return value.empty() ? -1 : std::stoi(value);
}

// The tests that play start the server first and the swarm second, because the swarm's --server
// argument is built from `port`, which StartServer fills in.
class SwarmProcesses : public ProcessTest {
protected:
    // LaunchServer passes this as --duration, so it has to be set before a test body runs. 60
    // outlasts the longest swarm run here, 45.
    SwarmProcesses() { serverSeconds = "60"; }
    // `args` is a copy, so appending --assets leaves the caller's list as it was. The label names
    // the stderr log; a test that starts several swarms needs a label for each.
    ChildProcess& StartSwarm(std::vector<std::string> args, const std::string& label = "swarm") {
        args.insert(args.end(), {"--assets", (SourceDir() / "assets").string()});
        return Start(label, AppProgram("arena-swarm"), args);
    }
    // Pump runs first so that recent output is counted too. rfind at position 0 accepts a match at
    // the start of the line and nowhere else; callers end the prefix with a space so that a longer
    // event name with the same beginning does not count.
    int Count(ChildProcess& child, const std::string& prefix) {
        child.Pump();
        int n = 0;
        for (const std::string& line : child.Lines()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
};

TEST_F(SwarmProcesses, ThirtyTwoPlayersPlayAWholeShortMatchWithoutErrors) {
    // This reference stays good when the swarm is started: the fixture's vector holds unique_ptrs,
    // so growing it moves pointers and not the ChildProcess objects.
    ChildProcess& server =
        // No frame budget: a sanitizer build on a loaded machine goes over it while 32 join at
        // once and would turn some away as busy, which is not what this run is about.
        StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "2", "-gameMaxConnections", "40",
                     "--rule-config", "MatchTime=5", "--exit-after-match", "--frame-budget", "0"});
    ChildProcess& swarm =
        StartSwarm({"--clients", "32", "--server", "127.0.0.1:" + port, "--duration", "40", "--seed", "3"});
    ASSERT_TRUE(server.WaitFor("match_ended", {"rule=Deathmatch"}, 30));
    const auto summary = swarm.WaitFor("summary", {}, 20);
    ASSERT_TRUE(summary);
    EXPECT_EQ(swarm.WaitExit(10), 0);
    // The swarm was given 40 and the match lasts 5, so it has to end by the server's stop; a swarm
    // that uses up its own time reports reason=duration.
    EXPECT_TRUE(swarm.Has("exit", {"code=0", "reason=server_stopped"}));
    EXPECT_EQ(IntField(*summary, "joined"), 32);
    EXPECT_EQ(IntField(*summary, "errors"), 0);
    // This counts matches, not players times matches: 32 players who see one match end give 1.
    EXPECT_EQ(IntField(*summary, "match_ends"), 1) << "every player saw the end of the match";
    // The players really played: the server took their commands and relayed their chat.
    EXPECT_GT(IntField(*summary, "attacks"), 32);
    EXPECT_GT(IntField(*summary, "chats_shown"), 0);
    // Walking stays within the move bound; a rare late frame on a loaded machine may be put back.
    const int poses = IntField(*summary, "poses");
    EXPECT_GT(poses, 32 * 10);
    // At most one correction per 50 poses: with 1000 poses, 20 corrections pass (1000 <= 1000) and
    // 21 fail (1050).
    EXPECT_LE(IntField(*summary, "corrections") * 50, poses);
    EXPECT_GT(IntField(*summary, "bytes_in_per_client_s"), 0);
    EXPECT_GT(IntField(*summary, "bytes_out_per_client_s"), 0);
    // Exactly the swarm's players: lines for the two bots as well would make 34.
    EXPECT_EQ(Count(server, "event=player_added "), 32);
    EXPECT_EQ(server.WaitExit(10), 0);
}

TEST_F(SwarmProcesses, ChurningPlayersLeaveAndRejoinWithoutErrors) {
    ChildProcess& server =
        StartServer({"-gameRule", "Endless", "-gameBotCount", "2", "-gameMaxConnections", "40"});
    ChildProcess& swarm = StartSwarm({"--clients", "12", "--server", "127.0.0.1:" + port, "--duration", "7",
                                      "--churn", "2", "--seed", "5"});
    const auto summary = swarm.WaitFor("summary", {}, 30);
    ASSERT_TRUE(summary);
    EXPECT_EQ(swarm.WaitExit(10), 0);
    EXPECT_TRUE(swarm.Has("exit", {"code=0", "reason=duration"}));
    EXPECT_EQ(IntField(*summary, "errors"), 0);
    int leftOnSchedule = 0;
    for (const std::string& line : swarm.Lines())
        leftOnSchedule +=
            line.rfind("event=leave ", 0) == 0 && ChildProcess::Field(line, "reason") == "churn";
    EXPECT_GE(leftOnSchedule, 4);
    // The bound asks for two returns although at least four players left, which leaves room for
    // those who had not come back when the run ended.
    EXPECT_GE(IntField(*summary, "joined"), 12 + 2) << "leavers came back as new connections";
    // The server saw every leave and still serves.
    for (int i = 0; i < 50 && Count(server, "event=client_disconnected ") < leftOnSchedule; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The loop gives the server up to 5 seconds, 50 polls of 100 ms, and ends on success or
    // timeout alike, so the count is checked again here.
    EXPECT_GE(Count(server, "event=client_disconnected "), leftOnSchedule);
    EXPECT_FALSE(server.WaitExit(0.5)) << "still serving";
}

TEST_F(SwarmProcesses, PlayersBeyondTheServersSlotsAreRefusedNotErrors) {
    StartServer({"-gameRule", "Endless", "-gameMaxConnections", "3"});
    ChildProcess& swarm = StartSwarm({"--clients", "5", "--server", "127.0.0.1:" + port, "--duration", "3"});
    const auto summary = swarm.WaitFor("summary", {}, 20);
    ASSERT_TRUE(summary);
    EXPECT_EQ(IntField(*summary, "joined"), 3);
    EXPECT_EQ(IntField(*summary, "refused"), 2);
    EXPECT_EQ(IntField(*summary, "errors"), 0);
    EXPECT_TRUE(swarm.Has("refused", {"reason=server_full"}));
    // A refusal leaves the exit code at 0, unlike connects that go unanswered, which end with 1 in
    // the flag test below.
    EXPECT_EQ(swarm.WaitExit(10), 0);
}

TEST_F(SwarmProcesses, TheServerCyclesItsRulesEndsMatchesWithoutAClockAndPrintsStats) {
    // MatchTime=2 is below the limit of 3, so a deathmatch ends by its own clock and Endless by
    // the limit. Two rules for three matches make the list wrap round to Deathmatch.
    ChildProcess& server = StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "2", "--rules",
                                        "Deathmatch,Endless", "--rule-config", "MatchTime=2", "--match-limit",
                                        "3", "--match-pause", "0.5", "--matches", "3", "--stats"});
    ChildProcess& swarm = StartSwarm({"--clients", "4", "--server", "127.0.0.1:" + port, "--duration", "30"});
    // The waits follow the order of the events, and the match number keeps the first deathmatch
    // from being taken for the third.
    ASSERT_TRUE(server.WaitFor("match_ended", {"rule=Deathmatch", "match=1"}, 20));
    ASSERT_TRUE(server.WaitFor("match_started", {"rule=Endless", "match=2"}, 5));
    // Endless has no clock of its own: the server's limit ends it.
    ASSERT_TRUE(server.WaitFor("match_limit", {"rule=Endless", "match=2"}, 10));
    ASSERT_TRUE(server.WaitFor("match_ended", {"rule=Endless", "match=2"}, 5));
    ASSERT_TRUE(server.WaitFor("match_started", {"rule=Deathmatch", "match=3"}, 5));
    ASSERT_TRUE(server.WaitFor("match_ended", {"rule=Deathmatch", "match=3"}, 10));
    EXPECT_EQ(server.WaitExit(10), 0);
    const auto summary = swarm.WaitFor("summary", {}, 10);
    ASSERT_TRUE(summary);
    EXPECT_EQ(IntField(*summary, "errors"), 0);
    EXPECT_EQ(IntField(*summary, "match_ends"), 3) << "the players stayed through every rule change";
    // Once a second: frames, their work time, and the traffic of players that play.
    int withTraffic = 0;
    for (const std::string& line : server.Lines()) {
        if (line.rfind("event=stats ", 0) != 0) continue;
        EXPECT_GT(IntField(line, "frames"), 10) << line;
        EXPECT_FALSE(ChildProcess::Field(line, "frame_ms_avg").empty()) << line;
        // Adds 1 for a stats line with bytes both ways and all four players connected. Other
        // lines, such as those from before the players joined, are passed over and not failed.
        withTraffic += IntField(line, "bytes_out") > 0 && IntField(line, "bytes_in") > 0 &&
                       IntField(line, "connections") == 4;
    }
    EXPECT_GE(withTraffic, 3);
}

TEST_F(SwarmProcesses, PlayersJoinTheNextMatchAfterARuleAndMapChange) {
    // The deathmatch's arena, then the battle royale's island: the scene change takes every
    // character with it, and each player asks for a new one within the island's gathering.
    ChildProcess& server =
        StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "2", "--rules", "Deathmatch,BattleRoyale",
                     "--rule-config", "MatchTime=3", "--match-limit", "12", "--match-pause", "0.5",
                     "--matches", "2", "--zone-time-scale", "0.2"});
    ChildProcess& swarm = StartSwarm({"--clients", "6", "--server", "127.0.0.1:" + port, "--duration", "45"});
    ASSERT_TRUE(server.WaitFor("match_started", {"rule=BattleRoyale", "match=2"}, 30));
    ASSERT_TRUE(server.WaitFor("match_ended", {"rule=BattleRoyale", "match=2"}, 30));
    EXPECT_EQ(server.WaitExit(15), 0);
    std::map<std::string, int> addedIn;  // per match: swarm players given a character
    std::string match = "1";
    // Reads the log in order: `match` holds the number from the latest match_started line, and
    // each swarm player added counts under it. It begins at 1 so that joins logged ahead of the
    // first such line belong to the first match.
    for (const std::string& line : server.Lines()) {
        if (line.rfind("event=match_started ", 0) == 0) match = ChildProcess::Field(line, "match");
        if (line.rfind("event=player_added ", 0) == 0 &&
            ChildProcess::Field(line, "name").rfind("swarm", 0) == 0)
            ++addedIn[match];
    }
    EXPECT_EQ(addedIn["1"], 6);
    EXPECT_EQ(addedIn["2"], 6) << "every player joined the battle royale";
    const auto summary = swarm.WaitFor("summary", {}, 10);
    ASSERT_TRUE(summary);
    EXPECT_EQ(IntField(*summary, "errors"), 0);
    EXPECT_EQ(IntField(*summary, "joined"), 12) << "a join per player and match";
    EXPECT_EQ(IntField(*summary, "match_ends"), 2);
    EXPECT_EQ(ReadFile(server.StderrFile()).find("sits this match out"), std::string::npos);
}

TEST_F(SwarmProcesses, BadFlagsAndUnreachableServersEndWithAReason) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string event;
        std::vector<std::string> fields;
    };
    // Code 2 with an error event means the flags were refused; code 1 with an exit event means a
    // run that took place and failed. The client counts sit just past the edges: 513 is one over
    // the maximum of 512, 0 one under the minimum of 1.
    const std::vector<Case> cases = {
        {{"--clients", "513", "--server", "127.0.0.1:9", "--duration", "1"},
         2,
         "error",
         {"reason=out_of_range", "flag=--clients", "value=513", "min=1", "max=512"}},
        {{"--clients", "0", "--server", "127.0.0.1:9", "--duration", "1"},
         2,
         "error",
         {"reason=out_of_range"}},
        {{"--clients", "2", "--server", "127.0.0.1:9", "--duration", "0"},
         2,
         "error",
         {"reason=out_of_range", "flag=--duration"}},
        {{"--clients", "2", "--server", "10.1.2.3:7770", "--duration", "1"},
         2,
         "error",
         {"reason=bad_flags"}},
        {{"--clients", "two", "--server", "127.0.0.1:9", "--duration", "1"},
         2,
         "error",
         {"reason=bad_flags"}},
        {{"--server", "127.0.0.1:9", "--duration", "1"}, 2, "error", {"reason=bad_flags"}},
        // Nobody listens there: the connects go unanswered.
        {{"--clients", "2", "--server", "127.0.0.1:9", "--duration", "7"},
         1,
         "exit",
         {"code=1", "reason=errors"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        ChildProcess& swarm = StartSwarm(c.args, "swarm" + std::to_string(i));
        EXPECT_EQ(swarm.WaitExit(20), c.code) << i;
        bool found = false;
        for (const std::string& line : swarm.Lines()) {
            if (line.rfind("event=" + c.event + " ", 0) != 0) continue;
            bool all = true;
            // Line and field are both padded with spaces so that whole fields are compared: min=1
            // is not found in min=10, and the last field of a line still matches. The fields must
            // all be on one line, since `all` starts afresh for each.
            for (const std::string& f : c.fields)
                all = all && (" " + line + " ").find(" " + f + " ") != std::string::npos;
            found = found || all;
        }
        EXPECT_TRUE(found) << "case " << i;
    }
}

}  // namespace
}  // namespace arena::testing
