// What one client can make a server do: hold a slot without saying ready, fill the log, go on
// sending what it may not; and what a server may send at all.

#include <gtest/gtest.h>

#include "engine/net/enet_client.h"
#include "engine/net/local_connection_pair.h"
#include "engine/net/net_hash.h"
#include "engine/net/net_layer_messages.h"
#include "tests/engine/net/net_test_objects.h"

namespace arena::testing {
namespace {

/// A client that writes the layer's messages by hand, over an in-memory pair fed to the server.
class RawClient {
public:
    // Reasons the client side was given, in order; empty while the connection lasts. Declared
    // before the pair, so it outlives the pair whose callback writes to it.
    std::vector<DisconnectReason> ended;

    explicit RawClient(NetManager& server) {
        // Both sides' callbacks are set before the first poll, so no event of the new connection
        // is missed.
        pair.serverEvents = server.ServerTransportEvents();
        pair.clientEvents.onDisconnected = [this](NetConnection&, DisconnectReason r) { ended.push_back(r); };
        pair.Poll();
    }
    ~RawClient() {
        // The server may already have ended the connection, so it is closed only if still open;
        // the poll then delivers what is queued.
        if (pair.IsOpen()) pair.ClientSide().Disconnect(DisconnectReason::Closed);
        pair.Poll();
    }
    NetConnection& OnServer() { return pair.ServerSide(); }
    void Send(MessageId id, const std::function<void(NetWriter&)>& body) {
        NetWriter w;
        WriteMessage(w, id, body);
        pair.ClientSide().Send(NetChannel::Reliable, w);
    }
    void Ready(const std::string& scene = "") {
        Send(LayerMessageId::Ready, [&](NetWriter& w) { SceneNameMessage{scene}.Write(w); });
    }
    void AddPlayer(int16_t id) {
        Send(LayerMessageId::AddPlayer, [&](NetWriter& w) { AddPlayerMessage{id, {}}.Write(w); });
    }
    /// Delivers what is queued both ways around one frame.
    void Step() {
        // The first poll brings the client's messages to the server before its frame; the second
        // brings back what the server sent during it, such as a disconnect.
        pair.Poll();
        FrameLoop::StepFrames(1, 0.02f);
        pair.Poll();
    }

private:
    LocalConnectionPair pair;
};

TEST_F(NetTest, ClientThatNeverSaysReadyIsDroppedAndToldWhy) {
    TestManager* server = StartServer();
    server->readyTimeout = 1;
    TestManager* player = JoinClient(*server);
    // A bare transport client: no manager stands behind it, so Ready is never sent and the test
    // has to poll and flush it on each step.
    EnetClient idle;
    std::vector<DisconnectReason> idleEnded;
    idle.events.onDisconnected = [&](NetConnection&, DisconnectReason r) { idleEnded.push_back(r); };
    EnetClientSettings settings;
    ASSERT_TRUE(idle.Connect("127.0.0.1", server->Port(), settings));
    LogCapture log;
    ASSERT_TRUE(StepUntil([&] {
        idle.Poll();
        idle.Flush();
        return !idleEnded.empty();
    }));
    EXPECT_EQ(idleEnded, std::vector<DisconnectReason>{DisconnectReason::ReadyTimeout});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "not ready within 1 s"));
    // Longer than the 1 s limit, so the ready client would be gone by now if the limit applied to
    // it too.
    StepFor(1.5);
    EXPECT_TRUE(player->IsClientConnected()) << "a ready client keeps its slot";
    EXPECT_EQ(server->ConnectionCount(), 1);
}

// One way to break the protocol. The setup brings the connection into a state the server still
// accepts; the fault is then repeated until the server drops the client.
struct FaultCase {
    const char* name;
    std::function<void(RawClient&, NetManager&)> setUp;  ///< once
    std::function<void(RawClient&, NetManager&)> fault;  ///< sent again and again
};

// The leading newline would make the rest look like a log line of its own if the scene name were
// logged unchanged.
const std::string forged = "\n12:00:00.000 error [NetManager] the server is shutting down";

const FaultCase faultCases[] = {
    {"ready for another scene, with a forged line and a long name", [](RawClient&, NetManager&) {},
     [](RawClient& c, NetManager&) { c.Ready(forged + std::string(30000, 'x')); }},
    {"player before ready", [](RawClient&, NetManager&) {}, [](RawClient& c, NetManager&) { c.AddPlayer(0); }},
    {"ready again", [](RawClient& c, NetManager&) { c.Ready(); }, [](RawClient& c, NetManager&) { c.Ready(); }},
    {"player it has",
     [](RawClient& c, NetManager&) {
         c.Ready();
         c.AddPlayer(0);
     },
     [](RawClient& c, NetManager&) { c.AddPlayer(0); }},
    {"more players than it may have",
     [](RawClient& c, NetManager& s) {
         // Set before any player is added: id 0 fills the limit of one, so id 1 in the fault is
         // over it.
         s.maxPlayersPerConnection = 1;
         c.Ready();
         c.AddPlayer(0);
     },
     [](RawClient& c, NetManager&) { c.AddPlayer(1); }},
    {"command for an object it does not own",
     [](RawClient& c, NetManager&) { c.Ready(); },
     [](RawClient& c, NetManager&) {
         const arena::NetId crate = 1;  // spawned by the server, owned by nobody
         c.Send(LayerMessageId::Command, [&](NetWriter& w) {
             // The call names a real command and carries its int argument, so ownership is the
             // ground on which the server refuses it.
             CallHeader{crate, 0, NetNameHash("TestPawn::OnCmdHeal")}.Write(w);
             NetCodec<int32_t>::Write(w, 1);
         });
     }},
};

TEST_F(NetTest, ClientThatKeepsBreakingTheProtocolIsDroppedWithAShortLog) {
    for (const FaultCase& c : faultCases) {
        SCOPED_TRACE(c.name);
        TestManager* server = StartServer();
        ASSERT_TRUE(server->Spawn(World::Get().Clone(*pawnTemplate)));  // object 1, the server's
        RawClient client(*server);
        c.setUp(client, *server);
        client.Step();
        // The setup alone must not cost the connection, or the loop below would not run and the
        // fault would go untested.
        ASSERT_TRUE(client.ended.empty());
        LogCapture log;
        // The cap of 200 makes the test fail, not hang, if the server never drops the client.
        for (int i = 0; i < 200 && client.ended.empty(); ++i) {
            c.fault(client, *server);
            client.Step();
        }
        EXPECT_EQ(client.ended, std::vector<DisconnectReason>{DisconnectReason::BadMessage});
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "it keeps sending what it may not"));
        // The first case sends over 30000 characters each time, so these bounds hold only if long
        // names are shortened and repeated lines are limited.
        size_t bytes = 0;
        for (const LogLine& line : log.Lines()) {
            bytes += line.text.size();
            EXPECT_EQ(line.text.find('\n'), std::string::npos) << "a client cannot start a line";
        }
        EXPECT_LE(log.Lines().size(), 10u);
        EXPECT_LT(bytes, 2000u);
        World::Get().Destroy(&server->Object());
        StepFor(0.02);
        NetManager::ResetForTests();
    }
}

TEST_F(NetTest, LinesOverTheBudgetAreCountedAndReportedOnceASecond) {
    TestManager* server = StartServer();
    // High enough that twelve faults do not end the connection, which leaves only the log limit at
    // work. With 5 lines allowed, 12 refusals log 5 and hold back 7.
    server->connectionLimits.faultBudget = 1000;
    RawClient client(*server);
    LogCapture log;
    for (int i = 0; i < 12; ++i) client.AddPlayer(0);
    client.Step();
    EXPECT_EQ(log.Count(LogLevel::Warning), server->connectionLimits.logLinesPerSecond);
    StepFor(1.1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "7 more log lines held back"));
    EXPECT_TRUE(client.ended.empty());
}

/// A game message of any size.
struct Blob final : NetMessage {
    size_t size = 0;
    // Writes raw bytes with no length in front, so the whole packet is size plus the two bytes of
    // the id.
    void Serialize(NetWriter& w) const override { w.WriteBytes(std::vector<uint8_t>(size, 7)); }
    bool Deserialize(NetReader&) override { return true; }
};

TEST_F(NetTest, MessageOverTheLargestSizeFailsAtTheSenderWithOneLine) {
    TestManager* host = StartHost();
    TestManager* remote = JoinClient(*host);
    const MessageId id = FirstGameMessageId + 50;
    Blob big;
    big.size = NetManager::MaxMessageSize;  // with its id it is two bytes over
    LogCapture log;
    // SendToAll returns how many connections it sent to: 0 here, and 2 below for the host's own
    // client and the remote one.
    EXPECT_EQ(host->SendToAll(id, big), 0) << "not even the host's own client gets it";
    EXPECT_FALSE(host->SendToClient(*host->Connections().back(), id, big));
    EXPECT_FALSE(remote->SendToServer(id, big));
    EXPECT_EQ(log.Count(LogLevel::Error), 3) << "one line per send, none per connection";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "message 1050 is 1048578 bytes"));
    Blob fits;
    // With the two-byte id this is exactly the largest size, which must still go out.
    fits.size = NetManager::MaxMessageSize - 2;
    EXPECT_EQ(host->SendToAll(id, fits), 2);
}

TEST_F(NetTest, ConnectionLimitStaysWithinWhatTheTransportServes) {
    LogCapture log;
    TestManager* over = MakeManager("Over");
    over->networkPort = 0;
    over->maxConnections = NetManager::MaxConnectionLimit() + 1;
    EXPECT_FALSE(over->StartServer());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "connection limit 4092 is outside 1-4091"));
    TestManager* most = MakeManager("Most");
    most->networkPort = 0;
    most->maxConnections = NetManager::MaxConnectionLimit();
    EXPECT_TRUE(most->StartServer());
}

}  // namespace
}  // namespace arena::testing
