// LAN discovery between components in one process: broadcasts go to 127.255.255.255.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/net/lan_broadcast_discovery.h"
#include "tests/engine/net/net_test_objects.h"

namespace arena::testing {
namespace {

// Notes each broadcast as "address data" through the virtual hook, which lets a test compare it
// with the separate broadcastReceived event.
class RecordingDiscovery : public LanBroadcastDiscovery {
    ARENA_OBJECT(RecordingDiscovery, LanBroadcastDiscovery)
public:
    std::vector<std::string> heard;

protected:
    void OnReceivedBroadcast(const std::string& from, const std::string& data) override {
        heard.push_back(from + " " + data);
    }
};

}  // namespace

ARENA_REGISTER(RecordingDiscovery)

namespace {

class Discovery : public NetTest {
protected:
    RecordingDiscovery* Make(const std::string& name) {
        auto* d = SceneObject::Create(name)->AddComponent<RecordingDiscovery>();
        // A short interval, so that a test which waits for two broadcasts does not take long.
        d->broadcastInterval = 0.1f;
        return d;
    }
};

TEST_F(Discovery, EveryListenerHearsEachBroadcastWithTheSender) {
    RecordingDiscovery* first = Make("first");
    // Port 0 leaves the choice to the system. The first component must therefore be running before
    // the others can take the real port from ListenPort().
    first->broadcastPort = 0;
    ASSERT_TRUE(first->StartAsClient());
    RecordingDiscovery* second = Make("second");
    second->broadcastPort = first->ListenPort();
    ASSERT_TRUE(second->StartAsClient());
    int raised = 0;
    second->broadcastReceived.Add([&](const std::string& from, const std::string& data) {
        EXPECT_EQ(from, "127.0.0.1");
        EXPECT_EQ(data, "room");
        ++raised;
    });
    RecordingDiscovery* host = Make("host");
    host->broadcastPort = first->ListenPort();
    host->broadcastData = "room";
    ASSERT_TRUE(host->StartAsServer());
    EXPECT_TRUE(host->IsServer() && !host->IsClient());
    // Waiting for two at each listener shows that the host repeats its broadcast by itself after a
    // single start.
    ASSERT_TRUE(StepUntil([&] { return first->heard.size() >= 2 && second->heard.size() >= 2; }));
    EXPECT_EQ(first->heard.front(), "127.0.0.1 room");
    // Hook and event must stay in step: as many events raised as broadcasts heard.
    EXPECT_EQ(raised, static_cast<int>(second->heard.size())) << "one event per broadcast";

    host->StopBroadcast();
    EXPECT_FALSE(host->IsRunning());
}

TEST_F(Discovery, NetManagerDataNamesTheServersAddressAndPort) {
    TestManager* server = StartServer();
    RecordingDiscovery* d = Make("d");
    d->useNetManagerData = true;
    // The text is built from the running server, whose port was chosen at its start, so it must be
    // started first.
    EXPECT_EQ(d->CurrentBroadcastData(), "NetManager:127.0.0.1:" + std::to_string(server->Port()));
    // The packet has two bytes for the sub version, so 65535 is the most it can carry; 70000 must
    // stop the start and not be cut down to 4464.
    d->broadcastSubVersion = 70000;
    LogCapture log;
    EXPECT_FALSE(d->StartAsServer());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "out of range"));
}

}  // namespace
}  // namespace arena::testing
