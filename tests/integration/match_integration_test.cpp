// The match framework between processes: arena-server runs a match on 127.0.0.1 and
// match-test-client joins it with the game's messages; the tests read the events both print.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <numeric>
#include <thread>

#include "tests/integration/garbage_sender.h"
#include "tests/integration/process_fixture.h"

namespace arena::testing {
namespace {

// Adds the test client and line searches to the shared process fixture. Find returns positions in
// a process's output, so a test can compare two of them to prove which event was printed first;
// positions from different processes cannot be compared.
class MatchProcesses : public ProcessTest {
protected:
    // Uses the port of the server started last, so StartServer has to run first. The duration
    // bounds a client that a test never tells to leave.
    ChildProcess& StartClient(const std::string& name, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--port", port, "--name", name, "--duration", "30"};
        args.insert(args.end(), extra.begin(), extra.end());
        return Start(name, BinaryDir() / "tests" / "match-test-client", args);
    }

    /// Indexes of the lines of `event` (with `fields`) read so far.
    static std::vector<size_t> Find(const ChildProcess& p, const std::string& event,
                                    std::initializer_list<std::string> fields = {}) {
        std::vector<size_t> at;
        // The space at the end keeps an event from matching a longer name that begins the same
        // way: "event=scores " does not match a line starting with "event=scores_total".
        const std::string head = "event=" + event + " ";
        for (size_t i = 0; i < p.Lines().size(); ++i) {
            // The added space lets the last field of a line, or an event without fields, match the
            // same patterns as those in the middle.
            const std::string padded = p.Lines()[i] + " ";
            if (padded.compare(0, head.size(), head) != 0) continue;
            bool all = true;
            // Each field has to stand between two spaces, so "count=2" matches neither "count=20"
            // nor "bigcount=2". All given fields must be present, in whatever order; with none
            // given, the event name alone decides.
            for (const std::string& f : fields) all = all && padded.find(" " + f + " ") != std::string::npos;
            if (all) at.push_back(i);
        }
        return at;
    }
    /// Waits until `count` such lines have been read.
    static bool WaitForCount(ChildProcess& p, const std::string& event, size_t count,
                             std::initializer_list<std::string> fields = {}, double seconds = 15) {
        // The steady clock keeps the timeout right even when the system's wall clock is changed
        // during the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // Counts every matching line since the process started, not since this call. A test that
        // needs a new line therefore asks for the present count plus one. Lines already read are
        // counted before the deadline is looked at, so a condition that already holds succeeds at
        // once.
        while (Find(p, event, fields).size() < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            p.Pump();
        }
        return true;
    }

    // The last argument of setenv makes it replace a value inherited from the shell. The test then
    // points at its own temporary directory whatever the developer has set.
    void SetUp() override { ASSERT_EQ(setenv("ARENA_DATA_DIR", (data.Path() / "tests").c_str(), 1), 0); }
};

TEST_F(MatchProcesses, ReadyClientGetsScoresRuleAndStatusThenBothOnceASecond) {
    ChildProcess& server = StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "2", "--print-scores"});
    ASSERT_TRUE(server.WaitFor("server_started", {"rule=Deathmatch", "bots=2"}, 1));
    ChildProcess& client = StartClient("alice");
    // The once-a-second table and status may reach a ready client in the frame before its ready
    // answer; that answer itself is the table, the rule, then the status.
    ASSERT_TRUE(client.WaitFor("game_rule", {"name=Deathmatch", "known=1", "current=Deathmatch"}, 15));
    // The wait above has already read this line, so there is at least one index. It is the fixed
    // point against which the order of the other messages is checked.
    const size_t rule = Find(client, "game_rule", {"name=Deathmatch", "known=1", "current=Deathmatch"}).at(0);
    // The once-a-second ones may have come before the rule: wait for one more than those.
    const std::vector<size_t> early = Find(client, "match_status");
    // The rule line has been read, so no more lines can appear before it and this count is final.
    // Asking for one more status then proves that one came after the rule: with three early ones
    // the wait is for four, and with none or one it is for two.
    const auto beforeRule = std::count_if(early.begin(), early.end(), [rule](size_t s) { return s < rule; });
    ASSERT_TRUE(WaitForCount(client, "match_status", std::max<size_t>(2, static_cast<size_t>(beforeRule) + 1)));
    const std::vector<size_t> tables = Find(client, "scores");
    const std::vector<size_t> statuses = Find(client, "match_status", {"ended=0"});
    ASSERT_FALSE(tables.empty());
    // The first table is compared, because later ones arrive every second anyway and would say
    // nothing about the answer to ready.
    EXPECT_LT(tables.front(), rule) << "on ready: the score table, the rule, then the match status";
    EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end(), [rule](size_t s) { return s > rule; }));
    ASSERT_TRUE(client.WaitFor("local_player", {"name=alice"}));
    // Three characters: the two bots and alice.
    ASSERT_TRUE(server.WaitFor("player_added", {"name=alice", "characters=3"}));

    // Both keep coming once a second; the table holds the bots and the player.
    ASSERT_TRUE(WaitForCount(client, "match_status", 4));
    ASSERT_TRUE(WaitForCount(client, "scores", 4, {"count=3"}));
    // The wait before has already seen a table of three rows, so this returns a line. With only
    // two bots in the match, a third row has to be alice's.
    EXPECT_NE(client.WaitFor("scores", {"count=3"})->find(":alice:"), std::string::npos);
    EXPECT_EQ(Find(client, "game_rule").size(), 1u) << "the rule name is sent once, on ready";
}

TEST_F(MatchProcesses, AfterTheRuleEndsTheMatchScoresStopAndStatusGoesOn) {
    ChildProcess& server = StartServer({"-gameRule", "Deathmatch", "--rule-config", "MatchTime=2"});
    ChildProcess& early = StartClient("early");
    ASSERT_TRUE(server.WaitFor("match_ended", {"rule=Deathmatch"}, 15));
    ASSERT_TRUE(early.WaitFor("match_status", {"ended=1", "latched=1"}, 5));
    // Waiting for a second ended status leaves time for a stray score table to arrive before the
    // order is checked.
    ASSERT_TRUE(WaitForCount(early, "match_status", 2, {"ended=1"}));
    const size_t firstEnded = Find(early, "match_status", {"ended=1"}).at(0);
    // The last table must stand before the first ended status. One table sent after the end would
    // move that position behind it.
    EXPECT_LT(Find(early, "scores").back(), firstEnded) << "no score table after the end";

    // A client that joins later gets the rule and the status, but no table.
    ChildProcess& late = StartClient("late");
    ASSERT_TRUE(late.WaitFor("local_player", {"name=late"}, 15));
    ASSERT_TRUE(late.WaitFor("game_rule", {"name=Deathmatch"}));
    // Two statuses show that the late client is being served and has had time to get a table,
    // which gives the empty result on the next line its meaning.
    ASSERT_TRUE(WaitForCount(late, "match_status", 2, {"ended=1"}));
    EXPECT_TRUE(Find(late, "scores").empty());
}

TEST_F(MatchProcesses, ClientThatDoesNotKnowTheRuleKeepsItsOwn) {
    StartServer({"-gameRule", "Deathmatch"});
    // The client is told that it knows only Endless. The server's Deathmatch must then be reported
    // as unknown while the current rule stays the one the client began with.
    ChildProcess& client = StartClient("bob", {"--known-rules", "Endless", "--initial-rule", "Endless"});
    EXPECT_TRUE(client.WaitFor("game_rule", {"name=Deathmatch", "known=0", "current=Endless"}, 15));
}

TEST_F(MatchProcesses, DisconnectTakesTheCharacterOutOfTheRegistry) {
    ChildProcess& server = StartServer({"-gameBotCount", "1", "--print-scores"});
    ChildProcess& client = StartClient("carol", {"--leave-after", "1"});
    ASSERT_TRUE(server.WaitFor("player_added", {"name=carol", "characters=2"}, 15));
    ASSERT_TRUE(client.WaitFor("leaving", {}, 10));
    // The count falls from two to one, so the leaving player's character is gone from the registry
    // while the bot's remains.
    const auto gone = server.WaitFor("client_disconnected", {"characters=1"}, 10);
    ASSERT_TRUE(gone);
    ASSERT_EQ(client.WaitExit(10), 0);
    // The next tables list the bot alone.
    const size_t at = Find(server, "client_disconnected").at(0);
    // Asks for one table more than has been read, so the check below has a table printed after the
    // disconnect to look at.
    ASSERT_TRUE(WaitForCount(server, "scores", Find(server, "scores").size() + 1));
    // Tables with one row may also have been printed before carol joined. Only the position after
    // the disconnect shows that her row went away again.
    EXPECT_GT(Find(server, "scores", {"count=1"}).back(), at);
}

TEST_F(MatchProcesses, ANameFromTheWireIsPrintedWellFormedAndWithoutControlBytes) {
    ChildProcess& server = StartServer({"--print-scores"});
    // A terminal escape, a byte that is no UTF-8 and a space.
    Start("odd", BinaryDir() / "tests" / "match-test-client",
          {"--port", port, "--name", "a\x1b[2J\xFF b", "--duration", "30"});
    const std::string printed = "a_[2J\xEF\xBF\xBD_b";
    const auto added = server.WaitFor("player_added", {}, 15);
    ASSERT_TRUE(added);
    EXPECT_EQ(ChildProcess::Field(*added, "name"), printed);
    const auto scores = server.WaitFor("scores", {"count=1"}, 10);
    ASSERT_TRUE(scores);
    EXPECT_NE(ChildProcess::Field(*scores, "rows").find(":" + printed + ":"), std::string::npos) << *scores;
}

TEST_F(MatchProcesses, StopSignalStopsTheServerCleanlyAndTellsTheClients) {
    // A closed terminal (SIGHUP) stops the server as an operator's SIGTERM does.
    for (const int signal : {SIGTERM, SIGHUP}) {
        // Each round needs a new server, because the previous one has exited. Starting it also
        // sets the port that this round's client joins.
        ChildProcess& server = StartServer();
        ChildProcess& client = StartClient("dave");
        ASSERT_TRUE(client.WaitFor("local_player", {}, 15)) << signal;
        // The process id comes from the server's own start event, so the signal goes to exactly
        // the server under test.
        const pid_t pid = std::stoi(ChildProcess::Field(*server.WaitFor("server_started"), "pid"));
        ASSERT_EQ(kill(pid, signal), 0);
        EXPECT_EQ(server.WaitExit(10), 0) << signal;
        EXPECT_TRUE(server.Has("server_stopped", {"code=0"})) << signal;
        EXPECT_TRUE(client.WaitFor("client_error", {"code=6"}, 10)) << signal << ": told the server stopped";
    }
}

TEST_F(MatchProcesses, LostEventOutputDoesNotStopTheServer) {
    ChildProcess& server = StartServer({"--print-scores"});
    // Must be read before the output is closed, since no event line can be read from this server
    // afterwards.
    const pid_t pid = std::stoi(ChildProcess::Field(*server.WaitFor("server_started"), "pid"));
    server.CloseOutput();
    // The next event lines (scores, the connection) go nowhere; the match serves on.
    ChildProcess& client = StartClient("erin");
    ASSERT_TRUE(client.WaitFor("local_player", {"name=erin"}, 15));
    // With the server's output gone, the client's tables are the evidence that the match still
    // runs. Two of them show it goes on past the join.
    ASSERT_TRUE(WaitForCount(client, "scores", 2));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(server.WaitExit(10), 0);
    EXPECT_TRUE(client.WaitFor("client_error", {"code=6"}, 10)) << "told the server stopped";
    // The stderr log is a separate channel and still works after stdout was closed, so the loss
    // and the clean stop are looked for there.
    std::ifstream err(server.StderrFile());
    const std::string text((std::istreambuf_iterator<char>(err)), {});
    EXPECT_NE(text.find("event output lost"), std::string::npos);
    EXPECT_NE(text.find("server stopped (exit code 0)"), std::string::npos) << "the stop line on stderr";
}

TEST_F(MatchProcesses, UnknownArgumentsAreReportedAndTheServerRunsAsConfigured) {
    ChildProcess& server = StartServer({"-gameServerPort=47101", "--no-such-flag", "-gameBotCount", "2"});
    ASSERT_TRUE(server.Has("server_started", {"bots=2"}));
    EXPECT_NE(port, "47101") << "the joined argument is not the port flag";
    // Event lines are made of key=value fields, so the equals sign inside the argument shows up as
    // an underscore. The stderr message checked below keeps the argument as it was typed.
    EXPECT_TRUE(server.Has("unknown_argument", {"arg=-gameServerPort_47101"}));
    EXPECT_TRUE(server.Has("unknown_argument", {"arg=--no-such-flag"}));
    // Exactly two: the 2 after -gameBotCount belongs to a known flag and must not be counted as a
    // third unknown argument.
    EXPECT_EQ(Find(server, "unknown_argument").size(), 2u) << "values of known flags are not unknown";
    std::ifstream err(server.StderrFile());
    const std::string text((std::istreambuf_iterator<char>(err)), {});
    EXPECT_NE(text.find("ignoring unknown argument '-gameServerPort=47101'"), std::string::npos);
}

// A command line the server must refuse. The two pointers choose how it is checked: a null
// expectedEvent means that the usage text is searched for in stderr, and a null reason means that
// only the event itself is required.
struct BadStart {
    std::vector<std::string> args;
    int exitCode;
    const char* expectedEvent;  ///< on stdout; null when the complaint goes to stderr
    const char* reason = nullptr;  ///< the event's reason field, when it has one
};

TEST_F(MatchProcesses, EachRulePlaysOnAMapThatOffersItUnlessASceneIsGiven) {
    struct Case {
        std::vector<std::string> args;
        const char* scene;
    };
    // The third case is the exception to the second: the same rule would choose TestIsland by
    // itself, but the scene given on the command line wins.
    const std::vector<Case> cases = {
        {{"-gameRule", "Deathmatch"}, "scene=TestArena"},
        {{"-gameRule", "BattleRoyale"}, "scene=TestIsland"},
        {{"-gameRule", "BattleRoyale", "-gameOnlineScene", "TestArena"}, "scene=TestArena"},
    };
    for (const Case& c : cases) {
        ChildProcess& server = StartServer(c.args);
        const std::string label = c.args.back();
        // A timeout of 0 is enough, because StartServer returns only after it has waited for this
        // event.
        EXPECT_TRUE(server.WaitFor("server_started", {c.scene}, 0)) << label;
        // The std::string makes this a comparison of text. Two plain character pointers would be
        // compared by address.
        if (std::string(c.scene) == "scene=TestIsland")
            EXPECT_TRUE(server.WaitFor("phase", {"state=WaitingForPlayers"}, 10)) << "the island's phases are printed";
        const pid_t pid = std::stoi(ChildProcess::Field(*server.WaitFor("server_started"), "pid"));
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        EXPECT_EQ(server.WaitExit(10), 0) << label;
    }
}

TEST_F(MatchProcesses, BadStartArgumentsAreReported) {
    // All cases exit with code 2 but complain in different places. The first two end in the usage
    // text on stderr, while the others print an error event with a reason on stdout.
    const std::vector<BadStart> cases = {
        {{"--duration", "soon"}, 2, nullptr},
        {{"--ready-timeout", "-1"}, 2, nullptr},
        {{"-gameServerPort", "70000"}, 2, "error", "out_of_range"},
        {{"-gameMaxConnections", "5000"}, 2, "error", "out_of_range"},
        {{"-gameMaxConnections", "-1"}, 2, "error", "out_of_range"},
        {{"-gameBotCount", "80000"}, 2, "error", "out_of_range"},
        {{"-gameOnlineScene", "Nowhere"}, 2, "error", "unknown_scene"},
    };
    for (const BadStart& c : cases) {
        std::vector<std::string> args{"--assets",   (SourceDir() / "assets").string(),
                                      "--data-dir", data.Path().string(),
                                      "--duration", "20"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Started directly and not through StartServer, since this process must never report that
        // it has started. It is local to the loop body, so each case's process object is gone
        // before the next case begins.
        ChildProcess server(BinaryDir() / "apps" / "arena-server" / "arena-server", args,
                            logs.Path() / "bad.log");
        const std::string label = c.args.front() + " " + c.args.back();
        EXPECT_EQ(server.WaitExit(15), c.exitCode) << label;
        EXPECT_FALSE(server.Has("server_started")) << label;
        if (c.expectedEvent) {
            // The process has already exited, so there is nothing more to wait for and a timeout
            // of 0 will do.
            const auto line = server.WaitFor(c.expectedEvent, {}, 0);
            ASSERT_TRUE(line) << label;
            if (c.reason) {
                EXPECT_EQ(ChildProcess::Field(*line, "reason"), c.reason) << label;
            }
        } else {
            std::ifstream err(logs.Path() / "bad.log");
            const std::string text((std::istreambuf_iterator<char>(err)), {});
            EXPECT_NE(text.find("usage: arena-server"), std::string::npos) << label;
        }
    }
}

TEST_F(MatchProcesses, PlayerJoinsAndPlaysWhileGarbageFloodsThePort) {
    ChildProcess& server = StartServer();
    // At full rate this is 50000 times 6, or 300000 datagrams. The six seconds also have to cover
    // the pause and the join that follow.
    GarbageSender flood(static_cast<uint16_t>(std::stoi(port)), 50000, 6);
    // Lets the flood get under way, so that the client's very first packets already compete with
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ChildProcess& client = StartClient("erin");
    // The pause of half a second and this limit of five seconds together stay below the flood's
    // six, so a join that passes here was made under load.
    ASSERT_TRUE(client.WaitFor("local_player", {"name=erin"}, 5));
    ASSERT_TRUE(server.WaitFor("player_added", {"name=erin"}, 5));
    const size_t tables = Find(client, "scores").size();
    EXPECT_TRUE(WaitForCount(client, "scores", tables + 2, {}, 5)) << "it keeps getting the match";
    // Once the sender has stopped, its counter no longer changes and can be compared.
    flood.Join();
    // A third of the nominal 300000 is enough, which leaves room for a slow machine while still
    // proving that there was a real flood.
    EXPECT_GT(flood.Sent(), 100000u);
    EXPECT_FALSE(client.Has("client_error"));
}

TEST_F(MatchProcesses, UnknownRuleRunsTheMatchWithoutARule) {
    ChildProcess& server = StartServer({"-gameRule", "NoSuchMode", "-gameBotCount", "3", "--print-scores"});
    EXPECT_TRUE(server.Has("unknown_rule", {"rule=NoSuchMode", "running=without_rule"}));
    // Three bots were asked for but none are reported: without a rule the bot count has no effect.
    EXPECT_TRUE(server.Has("server_started", {"rule=none", "bots=0"}));
    // Scores still go out; no bots were added.
    EXPECT_TRUE(WaitForCount(server, "scores", 2, {"count=0"}));
}

TEST_F(MatchProcesses, ServerFindsItsAssetsFromAnyWorkingDirectory) {
    // No --assets and no ARENA_ASSETS_DIR: the program finds the repository's assets itself.
    unsetenv("ARENA_ASSETS_DIR");
    TempDir elsewhere;
    // The empty temporary directory is passed as the working directory, so a path relative to the
    // repository cannot help the program find its assets.
    ChildProcess server(BinaryDir() / "apps" / "arena-server" / "arena-server",
                        {"-gameServerPort", "0", "--data-dir", data.Path().string(), "--duration", "20"},
                        logs.Path() / "elsewhere.log", elsewhere.Path());
    // On failure the message shows the server's error event, or nothing when it printed none.
    EXPECT_TRUE(server.WaitFor("server_started", {}, 20)) << server.WaitFor("error", {}, 0).value_or("");
    EXPECT_FALSE(server.Has("asset_errors"));
}

TEST_F(MatchProcesses, InstalledProgramsRunFromTheRoot) {
    // With the variable still set, the installed programs could use the repository's assets and
    // hide files missing from the installation.
    unsetenv("ARENA_ASSETS_DIR");
    TempDir prefix;
    ChildProcess install(ARENA_CMAKE_COMMAND, {"--install", BinaryDir().string(), "--prefix", prefix.Path().string()},
                         logs.Path() / "install.log");
    ASSERT_EQ(install.WaitExit(120), 0) << "cmake --install failed; see " << logs.Path() / "install.log";
    ASSERT_TRUE(std::filesystem::exists(prefix.Path() / "share/arena/assets/scenes/Boot.json"));

    // Runs from the root directory, so that only the program's own location can lead it to the
    // installed assets.
    ChildProcess check(prefix.Path() / "bin/arena-assets", {"check"}, logs.Path() / "check.log", "/");
    EXPECT_EQ(check.WaitExit(30), 0) << "the installed content checks clean";

    ChildProcess server(prefix.Path() / "bin/arena-server",
                        {"-gameServerPort", "0", "-gameBotCount", "1", "--data-dir", data.Path().string(),
                         "--duration", "20"},
                        logs.Path() / "installed.log", "/");
    const auto started = server.WaitFor("server_started", {"bots=1"}, 20);
    ASSERT_TRUE(started) << server.WaitFor("error", {}, 0).value_or("");
    ASSERT_EQ(kill(std::stoi(ChildProcess::Field(*started, "pid")), SIGTERM), 0);
    EXPECT_EQ(server.WaitExit(10), 0);
}

TEST_F(MatchProcesses, HelpPrintsTheFlags) {
    ChildProcess help(BinaryDir() / "apps" / "arena-server" / "arena-server", {"--help"},
                      logs.Path() / "help.log");
    ASSERT_EQ(help.WaitExit(10), 0);
    std::string text;
    for (const std::string& line : help.Lines()) text += line + "\n";
    for (const char* flag :
         {"-gameServerPort", "-gameRule", "-gameBotCount", "--print-scores", "--rule-config", "--match-pause",
          "--matches", "--exit-after-match", "--fast"})
        EXPECT_NE(text.find(flag), std::string::npos) << flag;
}

TEST_F(MatchProcesses, NextMatchStartsAfterThePauseWithThePlayersAndTheCountStopsTheServer) {
    ChildProcess& server = StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "2", "--rule-config",
                                        "MatchTime=2", "--match-pause", "1", "--matches", "2", "--print-scores"});
    ChildProcess& client = StartClient("dana");
    ASSERT_TRUE(client.WaitFor("local_player", {"name=dana"}, 15));
    ASSERT_TRUE(server.WaitFor("match_ended", {"rule=Deathmatch", "match=1"}, 15));
    ASSERT_TRUE(server.WaitFor("match_started", {"rule=Deathmatch", "match=2"}, 5));
    // The same player, and two new bots, in the second match.
    const size_t started = Find(server, "match_started").at(0);
    // The target is higher than the number of tables read so far, so at least one new table of
    // three rows, dana and two bots, has to arrive.
    ASSERT_TRUE(WaitForCount(server, "scores", Find(server, "scores").size() + 1, {"count=3"}));
    EXPECT_GT(Find(server, "scores", {"count=3"}).back(), started);

    ASSERT_TRUE(server.WaitFor("match_ended", {"match=2"}, 10));
    EXPECT_TRUE(server.WaitFor("matches_done", {"count=2"}, 5));
    EXPECT_EQ(server.WaitExit(10), 0);
    ASSERT_TRUE(client.WaitFor("client_error", {"code=6"}, 5)) << "told the server stopped";
    // Two matches but only one match_started: the event announces a following match, while the
    // first one is covered by server_started.
    EXPECT_EQ(Find(server, "match_started").size(), 1u);
    const std::vector<size_t> ends = Find(client, "match_status", {"ended=1", "latched=1"});
    ASSERT_FALSE(ends.empty());
    // The last cleared status must come after the first ended one. Statuses from before the first
    // end are cleared as well, so their mere presence would prove nothing.
    EXPECT_GT(Find(client, "match_status", {"ended=0", "latched=0"}).back(), ends[0])
        << "the next match clears the client's end";
}

TEST_F(MatchProcesses, TheNextMatchsSceneLoadsAndTheConnectedClientJoinsAgainAsAFreshOneJoins) {
    ChildProcess& server = StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "1", "--rule-config",
                                        "MatchTime=3", "--match-pause", "1", "--matches", "2", "--print-scores"});
    ChildProcess& dana = StartClient("dana");
    const auto first = dana.WaitFor("local_player", {"name=dana"}, 15);
    ASSERT_TRUE(first);
    ASSERT_TRUE(server.WaitFor("match_started", {"match=2"}, 15));
    // The first scene line belongs to joining the server, so the second one is the load for the
    // next match.
    ASSERT_TRUE(WaitForCount(dana, "client_scene", 2, {"scene=TestArena"})) << "the next match's scene loads";
    ASSERT_TRUE(WaitForCount(dana, "local_player", 2, {"name=dana"})) << "and dana gets a character again";
    // Takes the latest local_player line, because the first one still describes the character of
    // the first match.
    const std::string again = dana.Lines()[Find(dana, "local_player").back()];
    EXPECT_NE(ChildProcess::Field(again, "netid"), ChildProcess::Field(*first, "netid"))
        << "the old character went with the old scene";

    // The server must have added a character with the same netid that the client reports, so both
    // sides mean the same new one.
    EXPECT_TRUE(server.WaitFor("player_added", {"name=dana", "netid=" + ChildProcess::Field(again, "netid")}, 5));

    ChildProcess& eve = StartClient("eve");
    ASSERT_TRUE(eve.WaitFor("local_player", {"name=eve"}, 10)) << "a client new to the changed scene joins";
    // The second match's table: both players once, and its bot.
    ASSERT_TRUE(WaitForCount(server, "scores", 1, {"count=3"}, 5));
    const std::string table = server.Lines()[Find(server, "scores", {"count=3"}).back()];
    for (const char* name : {":dana:", ":eve:"}) {
        const size_t at = table.find(name);
        ASSERT_NE(at, std::string::npos) << table;
        // Searches again from just behind the first hit. A second one would mean that a player who
        // went through the scene change was registered twice.
        EXPECT_EQ(table.find(name, at + 1), std::string::npos) << "once: " << table;
    }
    EXPECT_TRUE(server.WaitFor("matches_done", {"count=2"}, 10));
    EXPECT_EQ(server.WaitExit(10), 0);
}

TEST_F(MatchProcesses, ExitAfterMatchStopsOnceTheFirstMatchHasEnded) {
    ChildProcess& server =
        StartServer({"-gameRule", "Deathmatch", "--rule-config", "MatchTime=1", "--exit-after-match"});
    ASSERT_TRUE(server.WaitFor("match_ended", {"match=1"}, 10));
    EXPECT_EQ(server.WaitExit(10), 0);
    EXPECT_FALSE(server.Has("match_started"));
}

TEST_F(MatchProcesses, FastModeRunsABotOnlyMatchToItsEndAndStops) {
    // Two minutes of match on game time; --duration (game time here too) bounds a run that hangs.
    ChildProcess& server = StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "4", "--rule-config",
                                        "MatchTime=120", "--fast", "--duration", "600"});
    // The 120 seconds of match time must pass within 30 real seconds, which is possible only if
    // the server does not wait for the clock.
    EXPECT_EQ(server.WaitExit(30), 0);
    const std::vector<size_t> ended = Find(server, "match_ended", {"rule=Deathmatch", "match=1"});
    ASSERT_EQ(ended.size(), 1u);
    const std::vector<size_t> scores = Find(server, "scores", {"count=4"});
    ASSERT_FALSE(scores.empty());
    // The indexes must be neighbours: the table of the four bots is the very next line after the
    // end, with no other event between them.
    EXPECT_EQ(scores.back(), ended[0] + 1) << "the final table follows the end";
    // Shows that the rule ended the run. A match that hung until the time limit would print this
    // event.
    EXPECT_FALSE(server.Has("duration_reached"));
}

TEST_F(MatchProcesses, FastBattleRoyaleEndsWithOneSurvivorAndEveryCharacterRankedOnce) {
    // Ten bots drop, fight and are closed in by the zone; --duration (game time) bounds a hang.
    ChildProcess& server = StartServer({"-gameRule", "BattleRoyale", "--fast", "--duration", "1200"});
    EXPECT_EQ(server.WaitExit(30), 0);
    ASSERT_EQ(Find(server, "match_ended", {"rule=BattleRoyale", "match=1"}).size(), 1u);
    // Bots may share a preset's name, so the places are checked, not the names.
    std::vector<int> ranks;
    for (size_t i : Find(server, "rank")) {
        const std::string& line = server.Lines()[i];
        EXPECT_NE(ChildProcess::Field(line, "name"), "") << line;
        ranks.push_back(std::stoi(ChildProcess::Field(line, "rank")));
    }
    std::sort(ranks.begin(), ranks.end());
    std::vector<int> expected(10);
    // Fills the list with 1 to 10. Compared with the sorted ranks, it catches a missing place, a
    // doubled one and an extra one: ranks with 3 twice and no 4 would differ at the fourth
    // position.
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(ranks, expected) << "one survivor (rank 1) and a place for each of the ten bots";
    // The winner's place has to be printed before the match is reported as ended.
    EXPECT_LT(Find(server, "rank", {"rank=1"}).at(0), Find(server, "match_ended").at(0));
    EXPECT_FALSE(server.Has("duration_reached"));
}

TEST_F(MatchProcesses, ACycleOfDeathmatchAndBattleRoyalePlaysEachOnItsOwnMap) {
    // The list has two rules and three matches are played, so the third goes back to the start:
    // Deathmatch, BattleRoyale, Deathmatch.
    ChildProcess& server = StartServer({"-gameRule", "Deathmatch", "--rules", "Deathmatch,BattleRoyale",
                                        "-gameBotCount", "4", "--rule-config", "MatchTime=5", "--fast",
                                        "--matches", "3", "--duration", "3600"});
    EXPECT_EQ(server.WaitExit(60), 0);
    const std::vector<size_t> ended = Find(server, "match_ended");
    ASSERT_EQ(ended.size(), 3u);
    EXPECT_EQ(ChildProcess::Field(server.Lines()[ended[1]], "rule"), "BattleRoyale");
    // The island's zone ran and found its survivor between the first and the second end.
    const std::vector<size_t> winners = Find(server, "rank", {"rank=1"});
    // Only the battle royale prints rank lines here, so one winner is expected for all three
    // matches. Its position between the first two ends ties it to the second match.
    ASSERT_EQ(winners.size(), 1u);
    EXPECT_GT(winners[0], ended[0]);
    EXPECT_LT(winners[0], ended[1]);
    EXPECT_FALSE(server.Has("host_stopped")) << "the cycle goes on after the battle royale";
    EXPECT_EQ(ChildProcess::Field(server.Lines()[ended[2]], "rule"), "Deathmatch");
}

}  // namespace
}  // namespace arena::testing
