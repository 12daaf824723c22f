// LAN hosting and discovery: the room record, the broadcast rewrite when the player count changes,
// the discovery restarts and a broadcast heard by a listener in the same process.

#include <gtest/gtest.h>

#include "engine/base/log.h"
#include "src/data/player_save.h"
#include "src/match/game_network_discovery.h"
#include "src/match/network_discovery_data.h"
#include "src/match/simple_lan_network_manager.h"
#include "tests/src/match/match_fixture.h"

namespace arena::testing {
namespace {

// Counts the rewrites and then passes the call on, so the real broadcast text is still produced
// while the tests check how often that happens.
class CountingLanManager : public SimpleLanNetworkManager {
    ARENA_OBJECT(CountingLanManager, SimpleLanNetworkManager)
public:
    int writes = 0;
    void WriteBroadcastData() override {
        ++writes;
        SimpleLanNetworkManager::WriteBroadcastData();
    }
};

}  // namespace

ARENA_REGISTER(CountingLanManager)

namespace {

// Builds LAN managers and listeners that find each other through free ports, so no fixed port has
// to be available.
class LanTest : public MatchTest {
protected:
    /// A LAN manager with its discovery component, as placed in a scene.
    CountingLanManager* MakeLanManager(int32_t broadcastPort) {
        SceneObject* object = SceneObject::Create("lan");
        // Kept inactive until the components and their fields are in place, so that they do not
        // start up half set.
        object->SetActive(false);
        auto* m = object->AddComponent<CountingLanManager>();
        m->networkPort = 0;
        m->roomName = "Room one";
        m->maxConnections = 6;
        m->onlineScene = "";
        m->playerTemplate = TemplateRef<SceneObject>(playerTemplate, "ScoredPlayer");
        discovery = object->AddComponent<GameNetworkDiscovery>();
        discovery->broadcastPort = broadcastPort;
        discovery->broadcastInterval = 0.1f;
        object->SetActive(true);
        return m;
    }
    /// A listener on a free port of its own.
    SimpleLanNetworkDiscovery* MakeListener() {
        // Port 0 lets the system pick a free one; tests read it back with ListenPort() and hand it
        // to MakeLanManager as the port to broadcast to.
        auto* listener = SceneObject::Create("listener")->AddComponent<SimpleLanNetworkDiscovery>();
        listener->broadcastPort = 0;
        EXPECT_TRUE(listener->StartAsClient());
        return listener;
    }
    // The component of the manager made last; null until MakeLanManager has run.
    GameNetworkDiscovery* discovery = nullptr;
};

// The exact text is compared because order and spacing count here; reading it back must then give
// an equal record, quotes in the room name included.
TEST(NetworkDiscoveryDataTest, BroadcastTextIsCompactJsonWithTheSevenKeysInOrder) {
    NetworkDiscoveryData data{"Room \"1\"", "Ann", "Arena", "127.0.0.1", 7770, 2, 8};
    const std::string text = data.ToBroadcastText();
    EXPECT_EQ(
        text,
        R"({"roomName":"Room \"1\"","playerName":"Ann","sceneName":"Arena","networkAddress":"127.0.0.1",)"
        R"("networkPort":7770,"numPlayers":2,"maxPlayers":8})");
    NetworkDiscoveryData back;
    ASSERT_TRUE(NetworkDiscoveryData::FromBroadcastText(text, back));
    EXPECT_EQ(back, data);

    // Keys are read by name; unknown ones are ignored, bad text leaves the record alone.
    ASSERT_TRUE(
        NetworkDiscoveryData::FromBroadcastText(R"({"maxPlayers":3,"extra":1,"roomName":"R"})", back));
    EXPECT_EQ(back.maxPlayers, 3);
    EXPECT_EQ(back.roomName, "R");
    // Empty text, text that is not JSON, an array where an object is needed, and a port given as a
    // string.
    for (const char* bad : {"", "not json", "[1,2]", R"({"networkPort":"7770"})"})
        EXPECT_FALSE(NetworkDiscoveryData::FromBroadcastText(bad, back)) << bad;
    // Still "R" from the last good text, so none of the four failures wrote to the record.
    EXPECT_EQ(back.roomName, "R");

    // A name that is not UTF-8 does not stop the broadcast.
    data.playerName = "Ann\xff";
    ASSERT_TRUE(NetworkDiscoveryData::FromBroadcastText(data.ToBroadcastText(), back));
    // The byte 0xFF is never valid in UTF-8 and comes back as U+FFFD, the replacement character,
    // whose three bytes these are.
    EXPECT_EQ(back.playerName, "Ann\xEF\xBF\xBD");
}

// The key is written only when it is true: the record in the test above leaves the flag out and
// gives seven keys.
TEST(NetworkDiscoveryDataTest, ARoomWithAJoinPasswordSaysSoInAnEighthKey) {
    NetworkDiscoveryData data{"R", "Ann", "Arena", "127.0.0.1", 7770, 2, 8, true};
    const std::string text = data.ToBroadcastText();
    EXPECT_EQ(text, R"({"roomName":"R","playerName":"Ann","sceneName":"Arena","networkAddress":"127.0.0.1",)"
                    R"("networkPort":7770,"numPlayers":2,"maxPlayers":8,"needsPassword":true})");
    NetworkDiscoveryData back;
    ASSERT_TRUE(NetworkDiscoveryData::FromBroadcastText(text, back));
    EXPECT_TRUE(back.needsPassword);
}

// Follows the write count: 1 at the start, 2 once the host's own client is connected, 3 when
// another joins, and no more while the number stays the same.
TEST_F(LanTest, HostRewritesItsBroadcastOnceOnTheFirstFrameAfterTheCountChanges) {
    SimpleLanNetworkDiscovery* listener = MakeListener();
    CountingLanManager* host = MakeLanManager(listener->ListenPort());
    ASSERT_TRUE(host->StartLanHost());
    EXPECT_TRUE(host->isLanHost);
    EXPECT_EQ(host->writes, 1);
    ASSERT_TRUE(StepUntil([&] { return host->ConnectionCount() == 1; }));
    EXPECT_EQ(host->writes, 2);
    EXPECT_EQ(host->dirtyNumPlayers, 1);

    // A plain NetManager is enough, since connections are counted here and no player has to be
    // made.
    NetManager* client = SceneObject::Create("client")->AddComponent<NetManager>();
    client->networkPort = host->Port();
    ASSERT_TRUE(client->StartClient());
    ASSERT_TRUE(StepUntil([&] { return host->ConnectionCount() == 2; }));
    EXPECT_EQ(host->writes, 3) << "in the frame the second connection came";
    NetworkDiscoveryData room;
    // Reads the text the discovery component is set to send, so the check does not depend on a
    // packet arriving.
    ASSERT_TRUE(NetworkDiscoveryData::FromBroadcastText(discovery->broadcastData, room));
    EXPECT_EQ(room.numPlayers, 2);
    EXPECT_FALSE(discovery->useNetManagerData);
    StepFor(0.5);
    EXPECT_EQ(host->writes, 3);

    host->StopHost();
    EXPECT_FALSE(host->isLanHost);
}

// A refresh while listening stops at once and listens again 0.5 s later. Four frames of 0.1 s fall
// short of that and two more pass it, with 0.1 s to spare on each side.
TEST_F(LanTest, FindLanHostsWhileListeningStopsWaitsAndListensAgain) {
    CountingLanManager* m = MakeLanManager(0);
    m->FindLanHosts();
    EXPECT_TRUE(discovery->IsClient()) << "nothing to stop: listens at once";
    m->FindLanHosts();
    EXPECT_FALSE(discovery->IsRunning());
    FrameLoop::StepFrames(4, 0.1f);
    EXPECT_FALSE(discovery->IsRunning()) << "0.4 s";
    FrameLoop::StepFrames(2, 0.1f);
    EXPECT_TRUE(discovery->IsClient()) << "0.6 s";
}

TEST_F(LanTest, HostingRightAfterARefreshKeepsBroadcasting) {
    SimpleLanNetworkDiscovery* listener = MakeListener();
    CountingLanManager* m = MakeLanManager(listener->ListenPort());
    m->FindLanHosts();
    m->FindLanHosts();  // stopping; the listen would follow 0.5 s later
    ASSERT_TRUE(m->StartLanHost());
    // One second of frames, well past the 0.5 s at which the pending listen would have fired.
    FrameLoop::StepFrames(10, 0.1f);
    EXPECT_TRUE(discovery->IsServer()) << "the pending listen must not take over from the broadcast";
}

// The name is saved and the handler added before the host starts, so the first broadcast heard can
// already be checked.
TEST_F(LanTest, AListenerHearsTheHostsRoom) {
    PlayerSave::SetPlayerName("Host Ann");
    SimpleLanNetworkDiscovery* listener = MakeListener();
    std::vector<std::pair<std::string, std::string>> heard;
    SimpleLanNetworkDiscovery::onReceivedBroadcast().Add(
        [&](const std::string& from, const std::string& text) { heard.emplace_back(from, text); });
    CountingLanManager* host = MakeLanManager(listener->ListenPort());
    ASSERT_TRUE(host->StartLanHost());
    ASSERT_TRUE(StepUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard[0].first, "127.0.0.1");
    NetworkDiscoveryData room;
    ASSERT_TRUE(NetworkDiscoveryData::FromBroadcastText(heard[0].second, room));
    EXPECT_EQ(room.roomName, "Room one");
    EXPECT_EQ(room.playerName, "Host Ann");
    EXPECT_EQ(room.networkPort, host->Port()) << "the real port, not the configured 0";
    // The manager's maxConnections is what the room gives as maxPlayers.
    EXPECT_EQ(room.maxPlayers, 6);
}

TEST_F(LanTest, AHostThatCannotStartDoesNotBroadcast) {
    CountingLanManager* m = MakeLanManager(0);
    // Above 65535, the highest port number, so the start has to fail.
    m->networkPort = 70000;
    EXPECT_FALSE(m->StartLanHost());
    EXPECT_FALSE(m->isLanHost);
    // No write at all: the broadcast data is made only once the host is running.
    EXPECT_EQ(m->writes, 0);
    EXPECT_FALSE(discovery->IsRunning());
}

}  // namespace
}  // namespace arena::testing
