// The desktop client between processes, under a private virtual display: it joins arena-server's
// match and plays it through the keyboard-and-mouse path (the built-in player pushes device
// events), plays one on the touch controls, hosts a match of its own, and refuses bad flags and
// rules the catalog does not hold.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

TEST_F(ClientProcesses, BadFlagsExitWithTwoBeforeOpeningAWindow) {
    ChildProcess& bad = StartClient("bad", {"--host", "--bots", "100"});
    EXPECT_EQ(bad.WaitExit(10), 2);
    EXPECT_NE(ReadFile(bad.StderrFile()).find("--bots needs a whole number 0-64"), std::string::npos);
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
