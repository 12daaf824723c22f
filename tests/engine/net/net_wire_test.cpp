// The layer's messages byte for byte, as docs/protocol.md gives them: a raw connection talks to a
// real server and records what it is sent.

#include <gtest/gtest.h>

#include "engine/net/local_connection_pair.h"
#include "engine/base/time.h"
#include "engine/net/net_hash.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_transform.h"
#include "tests/engine/net/net_test_objects.h"

namespace arena::testing {
namespace {

using Bytes = std::vector<uint8_t>;

class NetWire : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        server = StartServer();
        server->sendInterval = 0;  // every NetworkSend replicates
        pair = std::make_unique<LocalConnectionPair>();
        pair->serverEvents = server->ServerTransportEvents();
        pair->clientEvents.onReceived = [this](NetConnection&, NetChannel channel, std::span<const uint8_t> b) {
            received.emplace_back(b.begin(), b.end());
            channels.push_back(channel);
        };
        pair->Poll();
    }
    void TearDown() override {
        pair->ClientSide().Disconnect(DisconnectReason::Closed);
        pair->Poll();
        pair.reset();
        NetTest::TearDown();
    }
    void Send(const Bytes& packet) {
        pair->ClientSide().Send(NetChannel::Reliable, packet);
        pair->Poll();
    }
    /// What arrived since the last call, after the frame's send pass.
    std::vector<Bytes> Take() {
        server->NetworkSend();
        pair->Poll();
        return std::exchange(received, {});
    }

    TestManager* server = nullptr;
    std::unique_ptr<LocalConnectionPair> pair;
    std::vector<Bytes> received;
    std::vector<NetChannel> channels;
};

TEST_F(NetWire, ServerMessagesMatchTheProtocolDocument) {
    EXPECT_EQ(Take(), (std::vector<Bytes>{Bytes{0x01, 0x00, 0x00}})) << "SceneChange, no online scene";

    Send({0x02, 0x00, 0x00});                             // Ready for scene ""
    Send({0x03, 0x00, 0x00, 0x04, 0x03, 'b', 'o', 'b'});  // AddPlayer 0, extra message "bob"
    const Bytes spawn{
        0x04, 0x00, 0x01, 0x03, 0xAB, 0x79, 0x64, 0xCF,              // NetId 1, owned player, template "Pawn"
        0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0,  // position
        0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0x80, 0x3F,  // rotation
        0x00, 0x02,                     // controller 0, two blocks
        0x04, 0x64, 0x00, 0x00, 0x00,   // health 100, title "", no items
        0x04, 0x00, 0x00, 0x00, 0x3F};  // shine 0.5
    EXPECT_EQ(Take(), (std::vector<Bytes>{spawn}));
    TestPawn* pawn = PawnOf(*server, 1);
    ASSERT_NE(pawn, nullptr);

    pawn->health = 90;
    EXPECT_EQ(Take(), std::vector<Bytes>{(Bytes{0x06, 0x00, 0x01, 0x01, 0x00, 0x02, 0x01, 0x5A})})
        << "StateUpdate";

    pawn->items.Add({2, "b"});
    pawn->Shout("hi");
    pawn->Tell(pawn->ConnectionToClient(), -1, {});
    EXPECT_EQ(Take(),
              (std::vector<Bytes>{
                  {0x0A, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x01, 'b'},             // ListChange Add
                  {0x08, 0x00, 0x01, 0x00, 0x5F, 0xCE, 0x5A, 0x36, 0x02, 'h', 'i'},  // ClientCall
                  {0x09, 0x00, 0x01, 0x00, 0x41, 0x03, 0xBE, 0x74, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF,
                   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0},  // TargetCall
              }));

    Send({0x07, 0x00, 0x01, 0x00, 0x88, 0x76, 0xE9, 0x6B, 0x05});  // Command CmdHeal(5) on object 1
    EXPECT_EQ(pawn->health.Get(), 95);

    server->Unspawn(&pawn->Object());
    EXPECT_EQ(Take(), std::vector<Bytes>{(Bytes{0x05, 0x00, 0x01})}) << "Destroy";
}

TEST_F(NetWire, CallsGoOnTheirDeclaredChannelAndTransformsUnreliableWithTheServersTime) {
    Send({0x02, 0x00, 0x00});
    Send({0x03, 0x00, 0x00, 0x00});
    Take();
    TestPawn* pawn = PawnOf(*server, 1);
    ASSERT_NE(pawn, nullptr);
    channels.clear();
    pawn->Shout("hi");
    pawn->Spark(3);
    pawn->Tell(pawn->ConnectionToClient(), 1, {});
    EXPECT_EQ(Take().size(), 3u);
    EXPECT_EQ(channels, (std::vector<NetChannel>{NetChannel::Reliable, NetChannel::Unreliable, NetChannel::Reliable}))
        << "ClientCall, the unreliable ClientCall, TargetCall";

    SceneObject* mover = World::Get().CreateTemplate("Mover");
    mover->AddComponent<NetIdentity>();
    mover->AddComponent<NetTransform>()->syncVelocity = false;
    ASSERT_TRUE(server->RegisterTemplate("Mover", mover));
    ASSERT_TRUE(server->Spawn(World::Get().Clone(*mover, {0, 0, 1}, Quaternion::Identity())));
    Take();
    channels.clear();
    FrameLoop::StepFrames(1, 0.25f);  // the mover's late-frame hook sends
    const uint32_t ms = static_cast<uint32_t>(std::llround(Time::UnscaledTime() * 1000));
    pair->Poll();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(channels, std::vector<NetChannel>{NetChannel::Unreliable});
    const Bytes time{static_cast<uint8_t>(ms), static_cast<uint8_t>(ms >> 8), static_cast<uint8_t>(ms >> 16),
                     static_cast<uint8_t>(ms >> 24)};
    Bytes transform{0x0B, 0x00, 0x02, 0x00, 0x02};  // object 2, behaviour 0, flags: time follows
    transform.insert(transform.end(), time.begin(), time.end());
    transform.insert(transform.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F});      // (0, 0, 1)
    transform.insert(transform.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F});  // identity
    EXPECT_EQ(received.front(), transform);
}

TEST(NetWireFormats, TransformWithTimeAndVelocity) {
    TransformMessage t;
    t.netId = 3;
    t.behaviourIndex = 1;
    t.flags = TransformMessage::HasVelocity | TransformMessage::HasTime;
    t.timeMs = 1500;
    t.position = {0, 0, 1};
    t.velocity = {0, 0, 2};
    NetWriter w;
    t.Write(w);
    EXPECT_EQ(Bytes(w.Data(), w.Data() + w.Size()),
              (Bytes{0x03, 0x01, 0x03, 0xDC, 0x05, 0x00, 0x00,                       // id, behaviour, flags, time
                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F,                        // position
                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F,            // rotation
                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40}));                        // velocity
    NetReader r(w.Bytes());
    TransformMessage back;
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(back.timeMs, 1500u);
    EXPECT_EQ(back.velocity, t.velocity);

    // Without the time flag the message is as before: a client's pose carries no time.
    t.flags = 0;
    NetWriter plain;
    t.Write(plain);
    EXPECT_EQ(plain.Size(), 2u + 1 + 12 + 16);
    Bytes unknown(w.Data(), w.Data() + w.Size());
    unknown[2] = 0x08;
    NetReader bad(unknown);
    EXPECT_FALSE(back.Read(bad));
    EXPECT_STREQ(bad.Error(), "unknown transform flags");
}

}  // namespace
}  // namespace arena::testing
