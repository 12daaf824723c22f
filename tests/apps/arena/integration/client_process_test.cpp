// The desktop client between processes, under a private virtual display: it joins arena-server's
// match and plays it through the keyboard-and-mouse path (the built-in player pushes device
// events), plays one on the touch controls (dying and respawning through the panel), drops from a
// battle royale's spawner by key and by the DROP button, chats with Enter, hosts a match of its
// own, goes from its menu into a match and back (a script of clicks), answers a players' vote with
// its HUD's Yes button, and refuses bad flags and rules the catalog does not hold.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/engine/platform/sdl/xvfb_display.h"
#include "tests/integration/process_fixture.h"

namespace arena::testing {
namespace {

class ClientProcesses : public ProcessTest {
protected:
    void SetUp() override {
        if (!XvfbDisplayReady()) GTEST_SKIP() << "no virtual display";
        // No sound device under the virtual display.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    /// The desktop client with the shipped assets and a data folder of its own.
    ChildProcess& StartClient(const std::string& label, std::vector<std::string> args) {
        args.insert(args.end(), {"--assets", (SourceDir() / "assets").string(), "--data-dir",
                                 (data.Path() / label).string()});
        std::filesystem::create_directories(data.Path() / label);
        return Start(label, AppProgram("arena"), args);
    }
};

TEST_F(ClientProcesses, JoinsAServerMovesShootsAndKillsThroughTheDevicePath) {
    ChildProcess& server = StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "3", "--rule-config",
                                        "MatchTime=60", "--exit-after-match", "--duration", "70"});
    ASSERT_TRUE(server.Has("server_started"));
    ChildProcess& client = StartClient("client", {"--connect", "127.0.0.1:" + port, "--name", "carol",
                                                  "--autoplay", "--duration", "65", "--size", "640x360"});
    ASSERT_TRUE(client.WaitFor("joined", {"name=carol"}, 20));
    const auto spawned = client.WaitFor("spawned", {"name=carol"}, 10);
    ASSERT_TRUE(spawned);
    // Bots only fight within a couple of units of their corner, so carol walks to the nearest
    // one, round cover, and shoots from close: a few seconds, or tens after a death of her own.
    const auto kill = client.WaitFor("killed", {}, 50);
    ASSERT_TRUE(kill) << "carol kills a bot with the mouse and keys";
    EXPECT_TRUE(server.WaitFor("kill", {"killer=carol"}, 5)) << "the server decided it";
}

TEST_F(ClientProcesses, PlaysAMatchOnTheTouchControlsWithTwoFingers) {
    // With --mobile the character reads only the on-screen controls, and the built-in player
    // sends only finger events: one thumb on the movement stick, one on the aim stick that fires.
    ChildProcess& phone =
        StartClient("phone", {"--host", "--port", "0", "--rule", "Deathmatch", "--bots", "3", "--name",
                              "erin", "--mobile", "--autoplay", "--duration", "60", "--size", "960x540"});
    ASSERT_TRUE(phone.WaitFor("started", {"mobile=1"}, 20));
    ASSERT_TRUE(phone.WaitFor("spawned", {"name=erin"}, 20));
    // Bots keep to their corners, away from the spawn: a kill needs the walk and the shots.
    EXPECT_TRUE(phone.WaitFor("killed", {}, 50)) << "erin walks to a bot and shoots it by touch";
}

TEST_F(ClientProcesses, OnTheTouchControlsAPlayerDiesAndRespawnsThroughThePanel) {
    // Twenty hard bots kill the phone player within seconds; with the touch controls out of the
    // way, the respawn panel's button is the only thing a finger can respawn by.
    ChildProcess& server = StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "20", "--rule-config",
                                        "BotSkill=hard", "--duration", "100"});
    ASSERT_TRUE(server.Has("server_started"));
    ChildProcess& phone =
        StartClient("phone", {"--connect", "127.0.0.1:" + port, "--name", "erin", "--mobile", "--autoplay",
                              "--duration", "90", "--size", "960x540"});
    ASSERT_TRUE(phone.WaitFor("spawned", {"name=erin"}, 20));
    ASSERT_TRUE(phone.WaitFor("died", {"name=erin"}, 60));
    ASSERT_TRUE(phone.WaitFor("tap", {"button=respawn"}, 10));
    const auto spawns = [&] {
        phone.Pump();
        return std::count_if(phone.Lines().begin(), phone.Lines().end(), [](const std::string& line) {
            return line.starts_with("event=spawned name=erin");
        });
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (spawns() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GE(spawns(), 2) << "the tap on the respawn button brought erin back";
}

TEST_F(ClientProcesses, ABattleRoyalePlayerDropsFromTheSpawnerByKeyAndByTheButton) {
    for (const bool mobile : {false, true}) {
        const std::string label = mobile ? "phone" : "desk";
        std::vector<std::string> args{"--host",     "--port", "0",      "--rule", "BattleRoyale",
                                      "--bots",     "3",      "--name", "erin",   "--autoplay",
                                      "--duration", "60",     "--size", "960x540"};
        if (mobile) args.push_back("--mobile");
        ChildProcess& player = StartClient(label, args);
        ASSERT_TRUE(player.WaitFor("joined", {"name=erin"}, 20)) << label;
        if (mobile) EXPECT_TRUE(player.WaitFor("tap", {"button=drop"}, 40)) << "the DROP button";
        EXPECT_TRUE(player.WaitFor("dropped", {"name=erin"}, 40)) << label;
        EXPECT_EQ(ReadFile(player.StderrFile()).find("everyone aboard drops"), std::string::npos)
            << label << ": dropped by the flight's end, not by the player";
        kill(player.Pid(), SIGTERM);
        (void)player.WaitExit(10);
    }
}

TEST_F(ClientProcesses, EnterOpensTheChatLineAndSendsWhatIsTyped) {
    // A vote call is a chat line the server answers with an event line of its own.
    ChildProcess& server = StartServer({"-gameRule", "Deathmatch", "-gameBotCount", "0", "--duration", "40"});
    ASSERT_TRUE(server.Has("server_started"));
    const std::filesystem::path script = logs.Path() / "chat-steps.txt";
    std::ofstream(script) << "wait 4\nkey return\ntype /vote next Deathmatch\nkey return\n";
    ChildProcess& desk = StartClient("desk", {"--connect", "127.0.0.1:" + port, "--name", "carol", "--script",
                                              script.string(), "--duration", "30", "--size", "800x480"});
    ASSERT_TRUE(desk.WaitFor("spawned", {"name=carol"}, 20));
    ASSERT_TRUE(desk.WaitFor("script_done", {}, 20));
    EXPECT_TRUE(server.WaitFor("vote", {"state=started", "caller=carol"}, 10))
        << "the line reached the server";
}

TEST_F(ClientProcesses, HostsAMatchWithBotsAndWritesAScreenshot) {
    const std::filesystem::path shot = logs.Path() / "host.png";
    ChildProcess& host =
        StartClient("host", {"--host", "--port", "0", "--rule", "Deathmatch", "--bots", "2", "--name", "dora",
                             "--screenshot", shot.string(), "--frames", "45", "--size", "640x360"});
    ASSERT_TRUE(host.WaitFor("hosting", {"rule=Deathmatch", "bots=2"}, 20));
    ASSERT_TRUE(host.WaitFor("screenshot", {"width=640", "height=360"}, 30));
    EXPECT_EQ(host.WaitExit(10), 0);
    EXPECT_TRUE(host.Has("joined", {"name=dora"})) << "the host's own client joined its room";
    ASSERT_TRUE(std::filesystem::exists(shot));
    std::ifstream png(shot, std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST_F(ClientProcesses, MenuToAHostedMatchAndBackKeepsNameLoadoutAndPurchasesOverARestart) {
    // A fresh profile's name is "Guest-NNNN": ten backspaces clear it.
    std::string steps = "click NameField\n";
    for (int i = 0; i < 12; ++i) steps += "key backspace\n";
    steps +=
        "type Erin\n"
        // The revolver (the secondary list's second) costs 800, the profile starts with 500.
        "click LoadoutButton\nclick TabSecondary\nclick MenuWeaponEntry 2\nclick SecondaryListButton\n"
        "click NotEnoughOk\nclick LoadoutClose\n"
        "click Play\n"
        // Waits for the result panel of the match the built-in player plays to its end.
        "click ResultOk\n"
        "click Cheat\nclick LoadoutButton\nclick TabSecondary\nclick MenuWeaponEntry 2\n"
        "click SecondaryListButton\nclick SecondaryListButton\n"
        // Esc closes the loadout; the starter pack (the shop's third row, 1500 coins) is bought
        // and the shop left by its own button; the second Esc quits.
        "key escape\nclick ShopButton\nclick buyCOIN 3\nclick shopMessageOk\nclick back\nkey escape\n";
    const std::filesystem::path script = logs.Path() / "menu-steps.txt";
    std::ofstream(script) << steps;
    ChildProcess& first =
        StartClient("menu", {"--script", script.string(), "--autoplay", "--match-time", "3", "--bots", "0",
                             "--port", "0", "--developer", "--size", "800x480"});
    ASSERT_TRUE(first.WaitFor("hosting", {"rule=Deathmatch", "bots=0"}, 30));
    ASSERT_TRUE(first.WaitFor("joined", {"name=Erin"}, 10));
    ASSERT_TRUE(first.WaitFor("match_ended", {}, 15));
    const auto result = first.WaitFor("result_shown", {}, 20);
    ASSERT_TRUE(result) << "back in the menu with the result";
    EXPECT_EQ(ChildProcess::Field(*result, "rank"), "1") << "alone in the match";
    EXPECT_TRUE(first.Has("match_reward", {"state=credited", "rank=1"}));
    ASSERT_TRUE(first.WaitFor("script_done", {}, 20));
    EXPECT_EQ(first.WaitExit(10), 0);

    std::ofstream(logs.Path() / "quit.txt") << "wait 0.5\nkey escape\n";
    // The same data folder as the first run.
    ChildProcess& second =
        Start("menu-again", AppProgram("arena"),
              {"--script", (logs.Path() / "quit.txt").string(), "--size", "800x480", "--assets",
               (SourceDir() / "assets").string(), "--data-dir", (data.Path() / "menu").string()});
    const auto menu = second.WaitFor("menu", {}, 30);
    ASSERT_TRUE(menu);
    EXPECT_EQ(ChildProcess::Field(*menu, "name"), "Erin");
    EXPECT_EQ(ChildProcess::Field(*menu, "weapons"), "0_0|1_4|2_6") << "the revolver bought and selected";
    EXPECT_EQ(ChildProcess::Field(*menu, "level"), "1000") << "the developer's cheat";
    EXPECT_EQ(ChildProcess::Field(*menu, "coins"), "97700") << "100000, less the revolver and the pack";
    EXPECT_EQ(second.WaitExit(20), 0);
}

// A host used to stay on its finished deathmatch for good: now it plays the next match after the
// rule's end countdown (a battle royale's host does the same instead of stopping, which takes
// a whole battle royale of about 100 s to show and is left to a manual run).
TEST_F(ClientProcesses, AHostPlaysTheNextMatchAfterTheEndCountdown) {
    ChildProcess& host =
        StartClient("next", {"--host", "--port", "0", "--rule", "Deathmatch", "--bots", "2", "--name", "erin",
                             "--match-time", "3", "--size", "320x180", "--duration", "30"});
    ASSERT_TRUE(host.WaitFor("hosting", {"rule=Deathmatch"}, 20));
    ASSERT_TRUE(host.WaitFor("match_ended", {"rule=Deathmatch"}, 20));
    ASSERT_TRUE(host.WaitFor("next_match", {"rule=Deathmatch"}, 15)) << "the host froze at the end";
    EXPECT_EQ(host.WaitExit(30), 0);
    EXPECT_FALSE(host.Has("disconnected"));
}

TEST_F(ClientProcesses, ReplaysARecordedMatchToItsEnd) {
    const std::filesystem::path folder = data.Path() / "recordings";
    ChildProcess& server = LaunchServer({"-gameRule", "Deathmatch", "-gameBotCount", "3", "--rule-config",
                                         "MatchTime=6", "--fast", "--record", folder.string()});
    const auto saved = server.WaitFor("recording", {"ok=yes"}, 20);
    ASSERT_TRUE(saved);
    const auto live = server.WaitFor("scores", {"count=3"}, 5);
    ASSERT_TRUE(live);
    ChildProcess& replay =
        StartClient("replay", {"--replay", ChildProcess::Field(*saved, "path"), "--replay-speed", "4",
                               "--size", "640x360", "--duration", "20"});
    ASSERT_TRUE(replay.WaitFor("started", {"mode=replay"}, 20));
    ASSERT_TRUE(replay.WaitFor("replay", {"scene=TestArena", "rule=Deathmatch", "cut=no"}, 10));
    EXPECT_TRUE(replay.WaitFor("match_ended", {"rule=Deathmatch"}, 15)) << "the recording plays to the end";
    EXPECT_FALSE(replay.Has("joined")) << "a replay has no player of its own";
}

TEST_F(ClientProcesses, APlayerAnswersAVoteWithTheHudsYesButtonAndItPasses) {
    ChildProcess& server = StartServer({"-gameRule", "Deathmatch"});
    ASSERT_TRUE(server.Has("server_started"));
    const std::filesystem::path script = logs.Path() / "vote-yes.txt";
    std::ofstream(script) << "click voteYes\nwait 2\n";
    ChildProcess& carol =
        StartClient("carol", {"--connect", "127.0.0.1:" + port, "--name", "carol", "--script",
                              script.string(), "--duration", "40", "--size", "800x480"});
    const auto headless = [&](const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), {"--connect", "127.0.0.1:" + port, "--name", name, "--behaviour", "wander",
                                   "--duration", "40"});
        Start(name, AppProgram("arena-headless"), args);
    };
    headless("bob", {"--vote-answer", "no"});
    ASSERT_TRUE(server.WaitFor("player_added", {"name=carol"}, 20));
    ASSERT_TRUE(server.WaitFor("player_added", {"name=bob"}, 15));
    // Alice calls it (her yes), bob says no: the vote needs carol's yes.
    headless("alice", {"--vote", "next Deathmatch TestArena"});
    const auto started = server.WaitFor("vote", {"state=started", "kind=next", "caller=alice"}, 15);
    ASSERT_TRUE(started);
    EXPECT_EQ(ChildProcess::Field(*started, "voters"), "3");
    EXPECT_TRUE(carol.WaitFor("script", {"action=click", "target=voteYes"}, 15))
        << "the panel showed its button";
    const auto passed = server.WaitFor("vote", {"state=passed", "kind=next"}, 10);
    ASSERT_TRUE(passed) << "carol's yes reached the vote";
    EXPECT_EQ(ChildProcess::Field(*passed, "yes"), "2") << "alice's and carol's";
}

TEST_F(ClientProcesses, BadFlagsExitWithTwoBeforeOpeningAWindow) {
    ChildProcess& bad = StartClient("bad", {"--host", "--bots", "100"});
    EXPECT_EQ(bad.WaitExit(10), 2);
    EXPECT_NE(ReadFile(bad.StderrFile()).find("--bots needs a whole number 0-99"), std::string::npos);
}

TEST_F(ClientProcesses, ARuleTheCatalogDoesNotHoldExitsWithTwoNamingTheRulesItHolds) {
    ChildProcess& bad = StartClient("rule", {"--host", "--rule", "Capture"});
    EXPECT_EQ(bad.WaitExit(20), 2);
    EXPECT_NE(
        ReadFile(bad.StderrFile()).find("--rule needs Deathmatch, Endless or BattleRoyale, got 'Capture'"),
        std::string::npos)
        << ReadFile(bad.StderrFile());
    EXPECT_TRUE(bad.Has("error", {"reason=bad_flag"}));
}

}  // namespace
}  // namespace arena::testing
