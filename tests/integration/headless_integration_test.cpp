// arena-headless between processes: players join arena-server's match by address or by the LAN
// broadcast, play it to its end and report it; a busy server's refusal; and the program's
// refusals of bad flags and unreachable servers.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <signal.h>

#include "tests/integration/process_fixture.h"

namespace arena::testing {
namespace {

std::filesystem::path Headless() {
    return AppProgram("arena-headless");
}

class HeadlessProcesses : public ProcessTest {
protected:
    ChildProcess& StartHeadless(const std::string& label, std::vector<std::string> args) {
        args.insert(args.end(), {"--assets", (SourceDir() / "assets").string()});
        return Start(label, Headless(), args);
    }
};

TEST_F(HeadlessProcesses, TwoFightersJoinSpawnAndSeeTheMatchToItsEndWithAFinalTable) {
    ChildProcess& server = StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "2", "--rule-config",
                                        "MatchTime=6", "--exit-after-match", "--print-scores"});
    ChildProcess& alice = StartHeadless("alice", {"--connect", "127.0.0.1:" + port, "--name", "alice",
                                                  "--weapons", "Shotgun|Pistol|Katana", "--seed", "1"});
    ChildProcess& bob =
        StartHeadless("bob", {"--connect", "127.0.0.1:" + port, "--name", "bob", "--seed", "2"});

    // Each timeout is an upper bound for one step, not a fixed delay. ASSERT ends the test at the
    // first step missed, since the later checks would only repeat the same failure.
    for (ChildProcess* player : {&alice, &bob}) {
        ASSERT_TRUE(player->WaitFor("connected", {"port=" + port}, 15));
        ASSERT_TRUE(player->WaitFor("joined", {}, 10));
        ASSERT_TRUE(player->WaitFor("spawned", {}, 10));
    }
    EXPECT_TRUE(alice.Has("joined", {"name=alice", "weapons=Shotgun|Pistol|Katana"}))
        << "the flags' loadout travels in the join message";
    EXPECT_TRUE(bob.Has("joined", {"name=bob"}));
    ASSERT_TRUE(server.WaitFor("player_added", {"name=alice"}, 5));
    ASSERT_TRUE(server.WaitFor("player_added", {"name=bob"}, 5));

    // The rule ends the match by time; the server prints the final table and stops, and the
    // players report the end and leave with exit code 0.
    const auto ended = server.WaitFor("match_ended", {"rule=Deathmatch"}, 20);
    ASSERT_TRUE(ended);
    // Four rows are expected: the two bots of -gameBotCount plus alice and bob. The colons around
    // the names below make a whole name field match, not a part of a longer name.
    const auto finalTable = server.WaitFor("scores", {"count=4"}, 5);
    ASSERT_TRUE(finalTable);
    for (const char* name : {":alice:", ":bob:"})
        EXPECT_NE(finalTable->find(name), std::string::npos) << name;
    for (ChildProcess* player : {&alice, &bob}) {
        const auto end = player->WaitFor("match_ended", {"rule=Deathmatch"}, 10);
        ASSERT_TRUE(end);
        // Rank 0 would mean that the player's process found no place for itself when the match
        // ended.
        EXPECT_NE(ChildProcess::Field(*end, "rank"), "0") << "the local rank came from the score table";
        EXPECT_TRUE(player->WaitFor("final_scores", {"count=4"}, 1));
        EXPECT_EQ(player->WaitExit(10), 0);
    }
    EXPECT_EQ(server.WaitExit(10), 0);
}

// A battle royale makes no character for a device that joins after its gathering: the device is
// told it sits the match out and stays to watch it, and the server serves on.
TEST_F(HeadlessProcesses, ALateJoinerOfABattleRoyaleIsToldItSitsTheMatchOut) {
    ChildProcess& server = StartServer({"-gameRule", "BattleRoyale", "--exit-after-match"});
    ChildProcess& alice =
        StartHeadless("alice", {"--connect", "127.0.0.1:" + port, "--name", "alice", "--seed", "1"});
    ASSERT_TRUE(alice.WaitFor("joined", {}, 15));
    // The late device must start only after this phase is reported. Started during the gathering,
    // it would be given a character like alice and the test would check nothing.
    ASSERT_TRUE(server.WaitFor("phase", {"state=WaitingForFirstCircle"}, 20));

    ChildProcess& late =
        StartHeadless("late", {"--connect", "127.0.0.1:" + port, "--name", "late", "--seed", "2"});
    ASSERT_TRUE(late.WaitFor("connected", {"port=" + port}, 15));
    EXPECT_TRUE(late.WaitFor("sitting_out", {"reason=match_in_progress", "next_match=no"}, 10))
        << "this server stops after its match";
    // The absence checks come after the wait for sitting_out, when the server has already decided
    // about this device. Made earlier, they could pass merely because nothing had happened yet.
    EXPECT_FALSE(late.Has("joined"));
    EXPECT_FALSE(server.Has("player_added", {"name=late"}));
    // Half a second without an exit counts as still running. This also covers a clean exit with
    // code 0, which would be wrong here too.
    EXPECT_FALSE(late.WaitExit(0.5)) << "the device watches on";
    EXPECT_FALSE(server.WaitExit(0.5)) << "the server serves on";
    EXPECT_FALSE(alice.Has("disconnected"));
    std::ifstream serverLog(server.StderrFile());
    const std::string logged{std::istreambuf_iterator<char>(serverLog), {}};
    EXPECT_EQ(logged.find("cannot spawn"), std::string::npos) << "turning a late device away is no fault";
    EXPECT_NE(logged.find("gets no character: the match turned it away"), std::string::npos);
}

// A token is good for its own character within the grace only: a wrong one, or one whose grace ran
// out, gets a new character as any join does.
TEST_F(HeadlessProcesses, AWrongOrExpiredReconnectTokenGetsANewCharacter) {
    ChildProcess& server = StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "1", "--rule-config",
                                        "MatchTime=60", "--reconnect-grace", "1"});
    const std::filesystem::path wrong = data.Path() / "wrong.token", mine = data.Path() / "mine.token";
    std::ofstream(wrong) << std::string(32, 'a') << "\n";
    ChildProcess& mallory = StartHeadless("mallory", {"--connect", "127.0.0.1:" + port, "--name", "mallory",
                                                      "--reconnect-token-file", wrong.string()});
    ASSERT_TRUE(mallory.WaitFor("reconnect_token_read", {}, 10));
    ASSERT_TRUE(mallory.WaitFor("joined", {}, 15)) << "a wrong token is a normal join";
    ChildProcess& carol = StartHeadless("carol", {"--connect", "127.0.0.1:" + port, "--name", "carol",
                                                  "--reconnect-token-file", mine.string()});
    const auto first = carol.WaitFor("joined", {}, 15);
    ASSERT_TRUE(first);
    ASSERT_TRUE(carol.WaitFor("reconnect_token", {"grace=1"}, 5));
    const auto added = server.WaitFor("player_added", {"name=carol"}, 5);
    ASSERT_TRUE(added);

    // Gone without a word: the server's timeout (10 s), then the grace of one second.
    kill(carol.Pid(), SIGKILL);
    ASSERT_TRUE(server.WaitFor("client_disconnected", {"id=" + ChildProcess::Field(*added, "id")}, 15));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ChildProcess& again = StartHeadless("again", {"--connect", "127.0.0.1:" + port, "--name", "carol",
                                                  "--reconnect-token-file", mine.string()});
    ASSERT_TRUE(again.WaitFor("reconnect_token_read", {}, 10));
    const auto second = again.WaitFor("joined", {}, 15);
    ASSERT_TRUE(second);
    EXPECT_NE(ChildProcess::Field(*second, "netid"), ChildProcess::Field(*first, "netid"))
        << "the grace ran out: a new character";
    EXPECT_NE(ReadFile(server.StderrFile()).find("was not taken back in time"), std::string::npos);
}

// A device that came late watches the living: the server names whom it watches and sends what is
// around them (the island sends each device only what is near), and "next" moves it along.
TEST_F(HeadlessProcesses, ALateJoinerWatchesTheLivingAndSwitchesWhomItWatches) {
    ChildProcess& server =
        StartServer({"-gameRule", "BattleRoyale", "-gameMaxConnections", "5", "--exit-after-match"});
    ChildProcess& alice =
        StartHeadless("alice", {"--connect", "127.0.0.1:" + port, "--name", "alice", "--seed", "1"});
    ASSERT_TRUE(alice.WaitFor("joined", {}, 15));
    ASSERT_TRUE(server.WaitFor("phase", {"state=WaitingForFirstCircle"}, 20));

    ChildProcess& late = StartHeadless("late", {"--connect", "127.0.0.1:" + port, "--name", "late", "--seed",
                                                "2", "--spectate-switch", "1.5", "--duration", "30"});
    ASSERT_TRUE(late.WaitFor("sitting_out", {}, 15));
    const auto first = late.WaitFor("watching", {}, 5);
    ASSERT_TRUE(first);
    EXPECT_NE(ChildProcess::Field(*first, "netid"), "0") << *first;
    EXPECT_GE(std::stoi(ChildProcess::Field(*first, "alive")), 2);

    // Three presses of "next" later: several characters watched, each one's object sent here.
    std::set<std::string> watched, seen;
    for (int i = 0; i < 100 && (watched.size() < 3 || seen.size() < 3); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        late.Pump();
        for (const std::string& line : late.Lines()) {
            if (line.rfind("event=watching ", 0) == 0) watched.insert(ChildProcess::Field(line, "netid"));
            if (line.rfind("event=watch_view ", 0) == 0) seen.insert(ChildProcess::Field(line, "netid"));
        }
    }
    EXPECT_GE(watched.size(), 3u) << "next moves along the living";
    EXPECT_GE(seen.size(), 3u) << "what the server sends follows the watched character";
    for (const std::string& id : seen) EXPECT_TRUE(watched.contains(id)) << id;
    EXPECT_FALSE(late.Has("joined"));
    EXPECT_FALSE(alice.Has("disconnected"));
}

// arena-server --record writes the match as a client sees it; the replay feeds a client the same
// packets in the same order, and it ends on the live match's final table, row for row.
TEST_F(HeadlessProcesses, AReplayOfARecordedMatchEndsOnTheLiveFinalTable) {
    const std::filesystem::path folder = data.Path() / "recordings";
    ChildProcess& server = StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "2", "--rule-config",
                                        "MatchTime=8", "--exit-after-match", "--record", folder.string()});
    for (const std::string name : {"alice", "bob"}) {
        ChildProcess& fighter = StartHeadless(name, {"--connect", "127.0.0.1:" + port, "--name", name,
                                                     "--seed", std::to_string(name.size() + name[0])});
        ASSERT_TRUE(fighter.WaitFor("joined", {}, 15));
    }
    ASSERT_TRUE(server.WaitFor("match_ended", {}, 30));
    const auto live = server.WaitFor("scores", {"count=4"}, 5);
    ASSERT_TRUE(live);
    const auto saved = server.WaitFor("recording", {"cut=no", "ok=yes"}, 5);
    ASSERT_TRUE(saved);
    EXPECT_EQ(server.WaitExit(10), 0);
    const std::string file = ChildProcess::Field(*saved, "path");
    ASSERT_TRUE(std::filesystem::exists(file)) << file;

    ChildProcess& replay = StartHeadless("replay", {"--replay", file, "--replay-speed", "4"});
    const auto header = replay.WaitFor("replay", {"scene=TestArena", "rule=Deathmatch"}, 10);
    ASSERT_TRUE(header);
    const auto table = replay.WaitFor("final_scores", {}, 20);
    ASSERT_TRUE(table);
    // The server's rows end with the level, which a client's table does not carry.
    std::string liveRows;
    std::stringstream rows(ChildProcess::Field(*live, "rows"));
    for (std::string row; std::getline(rows, row, ',');)
        liveRows += (liveRows.empty() ? "" : ",") + row.substr(0, row.rfind(':'));
    EXPECT_EQ(ChildProcess::Field(*table, "rows"), liveRows);
    EXPECT_EQ(replay.WaitExit(10), 0);

    // Cut short, or from another version: refused with what is wrong, nothing played.
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::filesystem::path cut = data.Path() / "cut.arenarec", other = data.Path() / "other.arenarec";
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    bytes[8] = static_cast<char>(bytes[8] + 1);  // the version, right after the mark
    std::ofstream(other, std::ios::binary) << bytes;
    const std::pair<std::filesystem::path, std::string> refusals[] = {{cut, "truncated"},
                                                                      {other, "another version"}};
    for (const auto& [path, why] : refusals) {
        ChildProcess& refused = StartHeadless("refused-" + path.stem().string(), {"--replay", path.string()});
        EXPECT_EQ(refused.WaitExit(10), 1) << path;
        EXPECT_TRUE(refused.Has("error", {"reason=bad_recording"})) << path;
        EXPECT_NE(ReadFile(refused.StderrFile()).find(why), std::string::npos) << path;
        EXPECT_FALSE(refused.Has("connected")) << path;
    }
}

// A kill decided on the server reaches the killer's own process: the kill notice, the score of
// the synced counters and the coins of the kill reward in its local balance.
TEST_F(HeadlessProcesses, AServerOverItsFrameBudgetRefusesANewPlayerAsBusyAndServesOn) {
    // A budget no frame can keep: busy after its first second.
    ChildProcess& server =
        StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "2", "--frame-budget", "0.001", "--stats"});
    ASSERT_TRUE(server.WaitFor("overload", {"state=busy", "budget_ms=0.00"}, 10));
    ChildProcess& late = StartHeadless("late", {"--connect", "127.0.0.1:" + port, "--name", "late"});
    EXPECT_EQ(late.WaitExit(15), 1);
    EXPECT_TRUE(late.Has("error", {"reason=server_busy", "code=8"}));
    EXPECT_FALSE(late.Has("joined"));
    EXPECT_NE(ReadFile(server.StderrFile()).find("server busy"), std::string::npos);
    // The match goes on: its seconds keep coming.
    const auto statsLines = [&server] {
        server.Pump();
        return std::count_if(server.Lines().begin(), server.Lines().end(),
                             [](const std::string& line) { return line.rfind("event=stats ", 0) == 0; });
    };
    const auto before = statsLines();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_GE(statsLines(), before + 2);
}

// A kill decided on the server reaches the killer's own process: the kill notice, the score of
// the synced counters and the coins of the kill reward in its local balance.
TEST_F(HeadlessProcesses, AFightersKillReachesItsProcessAsNoticeScoreAndCoins) {
    ChildProcess& server = StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "3", "--rule-config",
                                        "MatchTime=60", "--exit-after-match"});
    ChildProcess& alice = StartHeadless("alice", {"--connect", "127.0.0.1:" + port, "--name", "alice",
                                                  "--weapons", "Shotgun|Pistol|Katana", "--seed", "3"});
    ASSERT_TRUE(alice.WaitFor("spawned", {}, 20));
    // The starting balance is the baseline for the coin check at the end, so the test does not
    // depend on how many coins a new player is given.
    const auto start = alice.WaitFor("balance", {"currency=COIN"}, 5);
    ASSERT_TRUE(start);
    const int coins = std::stoi(ChildProcess::Field(*start, "amount"));

    const auto kill = alice.WaitFor("killed", {}, 50);
    ASSERT_TRUE(kill) << "alice kills a bot within the match";
    // The victim named by alice's process is looked up in the server's own kill line, which ties
    // both reports to the same kill rather than to any two kills.
    const std::string victim = ChildProcess::Field(*kill, "victim");
    EXPECT_TRUE(server.WaitFor("kill", {"killer=alice", "victim=" + victim}, 5)) << "the server decided it";
    const auto score = alice.WaitFor("score", {"name=alice"}, 5);
    ASSERT_TRUE(score);
    EXPECT_GT(std::stoi(ChildProcess::Field(*score, "score")), 0);
    EXPECT_GE(std::stoi(ChildProcess::Field(*score, "kills")), 1);
    // The balance lines in order: the starting one, then one per change.
    int paid = coins;
    // Polls for at most 50 rounds with 100 ms between them, about five seconds, and stops as soon
    // as the balance has grown. Each round reads all lines again and the last COIN line wins: with
    // amounts 100 and then 130, paid ends at 130.
    for (int i = 0; i < 50 && paid <= coins; ++i) {
        alice.Pump();
        for (const std::string& line : alice.Lines())
            if (line.rfind("event=balance ", 0) == 0 && ChildProcess::Field(line, "currency") == "COIN")
                paid = std::stoi(ChildProcess::Field(line, "amount"));
        if (paid <= coins) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_GT(paid, coins) << "the kill pays coins to the killer's device";
}

/// Amounts by currency of a "COIN:500,GEM:10" field ("-" is none).
std::map<std::string, int> Amounts(const std::string& field) {
    std::map<std::string, int> amounts;
    std::stringstream list(field == "-" ? "" : field);
    for (std::string entry; std::getline(list, entry, ',');) {
        const size_t colon = entry.find(':');
        amounts[entry.substr(0, colon)] += std::stoi(entry.substr(colon + 1));
    }
    return amounts;
}

/// The last balance of each currency the run printed.
std::map<std::string, int> LastBalances(const ChildProcess& p) {
    std::map<std::string, int> balances;
    for (const std::string& line : p.Lines())
        if (line.rfind("event=balance ", 0) == 0)
            balances[ChildProcess::Field(line, "currency")] = std::stoi(ChildProcess::Field(line, "amount"));
    return balances;
}

int CountLines(const ChildProcess& p, const std::string& start) {
    int n = 0;
    for (const std::string& line : p.Lines()) n += line.rfind(start, 0) == 0;
    return n;
}

// Two players and no bots (a room of two): both rank rewards reach the stored balances once. One
// player is stopped dead as soon as its rank is recorded, before its run would credit it; its next
// start credits it. Starting again credits neither a second time.
TEST_F(HeadlessProcesses, ABattleRoyalesRankRewardsAreCreditedOnceEachThoughADeviceIsKilledBeforeTheCredit) {
    serverSeconds = "200";
    StartServer({"-gameRule", "BattleRoyale", "-gameMaxConnections", "2", "--zone-time-scale", "0.2",
                 "--exit-after-match"});
    TempDir profiles;
    std::vector<std::filesystem::path> dirs{profiles.Path() / "alice", profiles.Path() / "bob"};
    std::vector<ChildProcess*> players;
    for (size_t i = 0; i < dirs.size(); ++i) {
        std::filesystem::create_directories(dirs[i]);
        players.push_back(&StartHeadless("player" + std::to_string(i),
                                         {"--connect", "127.0.0.1:" + port, "--profile", dirs[i].string(),
                                          "--seed", std::to_string(i + 1)}));
    }
    for (ChildProcess* p : players) ASSERT_TRUE(p->WaitFor("joined", {}, 15));

    // The first rank recorded is killed at once; the other plays to the end and leaves.
    size_t first = players.size();
    std::optional<std::string> recorded;
    for (int i = 0; i < 3000 && first == players.size(); ++i) {
        for (size_t k = 0; k < players.size() && first == players.size(); ++k) {
            players[k]->Pump();
            if ((recorded = players[k]->WaitFor("match_reward", {"state=recorded"}, 0))) first = k;
        }
        if (first == players.size()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_LT(first, players.size()) << "nobody was ranked";
    ChildProcess& killed = *players[first];
    ChildProcess& other = *players[1 - first];
    kill(killed.Pid(), SIGKILL);
    (void)killed.WaitExit(5);
    killed.Pump();
    const bool creditedBeforeDying = killed.Has("match_reward", {"state=credited"});

    const auto otherEnd = other.WaitFor("match_ended", {"rule=BattleRoyale"}, 60);
    ASSERT_TRUE(otherEnd);
    const auto otherReward = other.WaitFor("match_reward", {"state=recorded"}, 1);
    ASSERT_TRUE(otherReward);
    EXPECT_EQ(ChildProcess::Field(*otherEnd, "br_rank"), ChildProcess::Field(*otherReward, "rank"));
    EXPECT_EQ(other.WaitExit(10), 0);
    EXPECT_TRUE(
        other.Has("match_reward", {"state=credited", "rank=" + ChildProcess::Field(*otherReward, "rank")}))
        << "credited as the run ends";
    const std::set<std::string> ranks{ChildProcess::Field(*recorded, "rank"),
                                      ChildProcess::Field(*otherReward, "rank")};
    EXPECT_EQ(ranks, (std::set<std::string>{"1", "2"}));

    // What each stored balance must be: the last one the match showed plus the reward.
    std::vector<std::map<std::string, int>> expected(players.size());
    for (size_t k = 0; k < players.size(); ++k) {
        const std::string& line = k == first ? *recorded : *otherReward;
        expected[k] = LastBalances(*players[k]);
        for (const auto& [currency, amount] : Amounts(ChildProcess::Field(line, "currencies")))
            expected[k][currency] += amount;
    }

    // Restarted with the same profiles, on a server of their own.
    StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "0"});
    for (int start = 0; start < 2; ++start) {
        for (size_t k = 0; k < players.size(); ++k) {
            SCOPED_TRACE("start " + std::to_string(start + 2) + " of player " + std::to_string(k));
            ChildProcess& again = StartHeadless("again" + std::to_string(start) + std::to_string(k),
                                                {"--connect", "127.0.0.1:" + port, "--profile",
                                                 dirs[k].string(), "--behaviour", "idle", "--duration", "3"});
            ASSERT_TRUE(again.WaitExit(20));
            const bool owed = start == 0 && k == first && !creditedBeforeDying;
            EXPECT_EQ(CountLines(again, "event=match_reward state=credited"), owed ? 1 : 0);
            std::map<std::string, int> atStart;
            for (const std::string& line : again.Lines())
                if (line.rfind("event=balance ", 0) == 0)
                    atStart.emplace(ChildProcess::Field(line, "currency"),
                                    std::stoi(ChildProcess::Field(line, "amount")));
            for (const auto& [currency, amount] : expected[k])
                EXPECT_EQ(atStart[currency], amount) << currency;
        }
    }
}

TEST_F(HeadlessProcesses, DiscoverJoinsTheFirstAnnouncedRoom) {
    // A port of this run's own, so rooms of other runs on the machine are not heard.
    const int announce = std::random_device{}() % 20000 + 40000;
    // The number lies between 40000 and 59999: a random value of 123456, for example, leaves 3456
    // and gives 43456. The server and the player must get the same one.
    ChildProcess& server = StartServer({"--announce-port", std::to_string(announce)});
    // Waits until the server announces before the player starts to listen, so that the player's
    // own time limit is not spent on the server's start.
    ASSERT_TRUE(server.WaitFor("announcing", {"port=" + std::to_string(announce)}, 5));
    ChildProcess& player =
        StartHeadless("carol", {"--discover", "--discovery-port", std::to_string(announce), "--name", "carol",
                                "--behaviour", "idle", "--duration", "20"});
    // The room carries the game port that StartServer read, not the announce port: the broadcast
    // only tells the player where to connect.
    ASSERT_TRUE(player.WaitFor("room_found", {"port=" + port, "address=127.0.0.1"}, 15));
    ASSERT_TRUE(player.WaitFor("joined", {"name=carol"}, 10));
    EXPECT_TRUE(server.WaitFor("player_added", {"name=carol"}, 5));
}

TEST_F(HeadlessProcesses, ARoomWithAPasswordTakesOnlyTheRightOneAndLogsItNowhere) {
    const std::string password = "correct-horse-7Q";
    const std::filesystem::path right = data.Path() / "right.pw", wrong = data.Path() / "wrong.pw";
    std::ofstream(right) << password << "\n";
    std::ofstream(wrong) << "correct-horse-7q\n";
    const int announce = std::random_device{}() % 20000 + 40000;
    ChildProcess& server = StartServer({"--password-file", right.string(), "--announce-port",
                                        std::to_string(announce), "-gameRule", "Deathmatch"});
    ChildProcess& alice = StartHeadless(
        "alice", {"--discover", "--discovery-port", std::to_string(announce), "--name", "alice",
                  "--password-file", right.string(), "--behaviour", "idle", "--duration", "20"});
    ASSERT_TRUE(alice.WaitFor("room_found", {"port=" + port, "password=needed"}, 15)) << "the room says so";
    ASSERT_TRUE(alice.WaitFor("joined", {"name=alice"}, 10));
    ASSERT_TRUE(server.WaitFor("player_added", {"name=alice"}, 5));

    // A password one letter off, and none at all.
    ChildProcess& mallory = StartHeadless("mallory", {"--connect", "127.0.0.1:" + port, "--name", "mallory",
                                                      "--password-file", wrong.string()});
    ChildProcess& nobody = StartHeadless("nobody", {"--connect", "127.0.0.1:" + port, "--name", "nobody"});
    for (ChildProcess* refused : {&mallory, &nobody}) {
        EXPECT_TRUE(refused->WaitFor("error", {"reason=wrong_password", "code=9"}, 15));
        EXPECT_EQ(refused->WaitExit(10), 1);
        EXPECT_FALSE(refused->Has("joined"));
    }
    EXPECT_FALSE(server.Has("player_added", {"name=mallory"}));
    EXPECT_FALSE(alice.Has("error")) << "the room serves on";

    kill(server.Pid(), SIGTERM);
    EXPECT_EQ(server.WaitExit(10), 0);
    EXPECT_EQ(alice.WaitExit(10), 0);
    for (size_t i = 0; i < children.size(); ++i) {
        children[i]->Pump();
        for (const std::string& line : children[i]->Lines())
            EXPECT_EQ(line.find("correct-horse"), std::string::npos) << labels[i] << ": " << line;
        EXPECT_EQ(ReadFile(children[i]->StderrFile()).find("correct-horse"), std::string::npos) << labels[i];
    }
}

// One refused command line with the exit code it must give. An empty stderrHas means that the case
// makes no claim about stderr.
struct RefusalCase {
    std::vector<std::string> args;
    int exitCode;
    std::string stderrHas;
};

TEST_F(HeadlessProcesses, BadFlagsExitWithTwoAndAnUnreachableServerWithOne) {
    const std::vector<RefusalCase> cases = {
        {{"--connect", "127.0.0.1:1", "--weapons", "Rifle|NoSuchGun"}, 2, "--weapons: no weapon 'NoSuchGun'"},
        {{"--connect", "127.0.0.1:1", "--weapons", "Rifle|Shotgun"}, 2, "wants slot 0"},
        {{"--connect", "127.0.0.1:1", "--body", "BodyNone"}, 2, "--body: no body 'BodyNone'"},
        // Nobody announces on this port.
        {{"--discover", "--discovery-port", std::to_string(std::random_device{}() % 20000 + 40000),
          "--discover-timeout", "0.5"},
         1,
         ""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const RefusalCase& c = cases[i];
        ChildProcess& p = StartHeadless("refused" + std::to_string(i), c.args);
        EXPECT_EQ(p.WaitExit(15), c.exitCode) << c.args.back();
        if (!c.stderrHas.empty()) {
            EXPECT_NE(ReadFile(p.StderrFile()).find(c.stderrHas), std::string::npos) << c.stderrHas;
        }
    }
    EXPECT_TRUE(children.back()->Has("error", {"reason=no_room_heard"}));

    // Nothing listens there: the connect attempt times out and the run fails.
    ChildProcess& lost = StartHeadless("lost", {"--connect", "127.0.0.1:9"});
    EXPECT_EQ(lost.WaitExit(15), 1);
    EXPECT_TRUE(lost.Has("error"));
    EXPECT_FALSE(lost.Has("connected"));
    // The run's time ends before the connect attempt does: still a run that never joined.
    ChildProcess& shortRun = StartHeadless("short", {"--connect", "127.0.0.1:9", "--duration", "3"});
    EXPECT_EQ(shortRun.WaitExit(15), 1);
    EXPECT_TRUE(shortRun.Has("error", {"reason=never_joined", "connected=no"}));

    // Rejected before anything loads.
    ChildProcess& typo = StartHeadless("typo", {"--connect", "127.0.0.1:9", "--behavior", "fight"});
    EXPECT_EQ(typo.WaitExit(5), 2);
    EXPECT_NE(ReadFile(typo.StderrFile()).find("unknown argument '--behavior'"), std::string::npos);
}

}  // namespace
}  // namespace arena::testing
