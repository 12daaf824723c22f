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

// Joins the parts in order. It lets an expected message mix literal bytes with a run of zeros.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Connects one end of an in-process pair to a real server and keeps the other end bare, with no
// client manager behind it, so tests write packets by hand and see exactly the bytes that come
// back. Send() passes a packet to the server, and Take() runs the send pass and hands over what
// arrived.
class NetWire : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        server = StartServer();
        server->sendInterval = 0;  // every NetworkSend replicates
        pair = std::make_unique<LocalConnectionPair>();
        // Both ends' events must be in place before the Poll below, as that delivers the connect
        // and starts the server's greeting, which the first test reads.
        pair->serverEvents = server->ServerTransportEvents();
        pair->clientEvents.onReceived = [this](NetConnection&, NetChannel channel, std::span<const uint8_t> b) {
            received.emplace_back(b.begin(), b.end());
            // Kept in step with `received`, but Take() empties only that list. A test that checks
            // channels has to clear this one itself.
            channels.push_back(channel);
        };
        pair->Poll();
    }
    void TearDown() override {
        // The server has to hear of the disconnect while it and the pair both still exist, so this
        // is polled through before the pair is dropped and the base fixture is torn down.
        pair->ClientSide().Disconnect(DisconnectReason::Closed);
        pair->Poll();
        pair.reset();
        NetTest::TearDown();
    }
    void Send(const Bytes& packet) {
        pair->ClientSide().Send(NetChannel::Reliable, packet);
        // Polling here means the server has handled the packet by the time Send() returns, so
        // tests can check its effect at once.
        pair->Poll();
    }
    /// What arrived since the last call, after the frame's send pass.
    std::vector<Bytes> Take() {
        // Field changes wait for this pass before they are sent. Polling without it would miss
        // them.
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
    // The extra part is four bytes long: the string's length, 3, and its letters. This manager
    // does not read join messages, so the title in the spawn below stays empty.
    Send({0x03, 0x00, 0x00, 0x04, 0x03, 'b', 'o', 'b'});  // AddPlayer 0, extra message "bob"
    const Bytes spawn{
        0x04, 0x00, 0x01, 0x03, 0xAB, 0x79, 0x64, 0xCF,              // NetId 1, owned player, template "Pawn"
        0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0,  // position
        0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0x80, 0x3F,  // rotation
        0x00, 0x02,                     // controller 0, two blocks
        0x04, 0x64, 0x00, 0x00, 0x00,   // health 100, title "", no items
        0x04, 0x00, 0x00, 0x00, 0x3F};  // shine 0.5
    EXPECT_EQ(Take(), (std::vector<Bytes>{spawn}));
    // The player is the first object this server spawns, hence id 1.
    TestPawn* pawn = PawnOf(*server, 1);
    ASSERT_NE(pawn, nullptr);

    pawn->health = 90;
    // Only the changed field is sent: mask 0x01 is health and 0x5A is 90. The title, the items and
    // the second behaviour did not change and add nothing.
    EXPECT_EQ(Take(), std::vector<Bytes>{(Bytes{0x06, 0x00, 0x01, 0x01, 0x00, 0x02, 0x01, 0x5A})})
        << "StateUpdate";

    // Three different kinds of message are queued before one send pass, and they are expected in
    // the order of the calls.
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
    // The health was 90 and the command heals by 5. No frame has to run in between, as Send() has
    // already delivered it.
    EXPECT_EQ(pawn->health.Get(), 95);

    server->Unspawn(&pawn->Object());
    EXPECT_EQ(Take(), std::vector<Bytes>{(Bytes{0x05, 0x00, 0x01})}) << "Destroy";
}

TEST_F(NetWire, CallsGoOnTheirDeclaredChannelAndTransformsUnreliableWithTheServersTime) {
    Send({0x02, 0x00, 0x00});
    Send({0x03, 0x00, 0x00, 0x00});
    // Throws away the greeting and the spawn, so that later counts see only what the test causes.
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
    // Without velocity the message is shorter, and its expected bytes hold just the time, position
    // and yaw.
    mover->AddComponent<NetTransform>()->syncVelocity = false;
    ASSERT_TRUE(server->RegisterTemplate("Mover", mover));
    SceneObject* moved = World::Get().Clone(*mover, {0, 0, 1}, Quaternion::Identity());
    ASSERT_TRUE(server->Spawn(moved));
    // Takes the spawn out of the way, so the next message received is the transform.
    Take();
    channels.clear();
    FrameLoop::StepFrames(1, 0.25f);  // the mover's late-frame hook sends
    // Read after the step and before any other, since the message carries the time of the frame
    // that sent it.
    const uint32_t ms = static_cast<uint32_t>(std::llround(Time::UnscaledTime() * 1000));
    // Polls directly instead of calling Take(): the transform was already sent during the frame
    // and needs no send pass.
    pair->Poll();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(channels, std::vector<NetChannel>{NetChannel::Unreliable});
    // The time goes lowest byte first.
    const Bytes time{static_cast<uint8_t>(ms), static_cast<uint8_t>(ms >> 8), static_cast<uint8_t>(ms >> 16),
                     static_cast<uint8_t>(ms >> 24)};
    // Object 2, behaviour 0, flags: time, centimetre position, yaw.
    Bytes transform{0x0B, 0x00, 0x02, 0x00, 0x1A};
    transform.insert(transform.end(), time.begin(), time.end());
    // Two bytes for each axis in centimetres, so 1 m along z is 100, or 0x64.
    transform.insert(transform.end(), {0, 0, 0, 0, 0x64, 0});  // (0, 0, 1)
    transform.insert(transform.end(), {0, 0});                 // yaw 0
    EXPECT_EQ(received.front(), transform);

    // A move that rounds to the same centimetre is not sent; one that does not round away is.
    received.clear();
    Transform& t = moved->GetTransform();
    // 3 mm rounds to 0 cm, the x already sent. The 2 cm move further down changes the rounded
    // value and goes out.
    t.SetPosition({0.003f, 0, 1});
    FrameLoop::StepFrames(3, 0.25f);
    pair->Poll();
    EXPECT_TRUE(received.empty());
    t.SetPosition({0.02f, 0, 1});
    FrameLoop::StepFrames(1, 0.25f);
    pair->Poll();
    ASSERT_EQ(received.size(), 1u);
    // The position starts at byte 9: two for the message id, one each for object, behaviour and
    // flags, and four for the time. It takes six bytes.
    EXPECT_EQ(Bytes(received.front().begin() + 9, received.front().begin() + 15), (Bytes{2, 0, 0, 0, 0x64, 0}));

    // Two objects moved in one frame: one message, the second pose without the time.
    SceneObject* other = World::Get().Clone(*mover, {0, 0, 2}, Quaternion::Identity());
    ASSERT_TRUE(server->Spawn(other));
    Take();
    received.clear();
    // x goes from 2 cm back to 0, which is enough of a change for this object to be sent again.
    t.SetPosition({0, 0, 1});
    other->GetTransform().SetPosition({0, 0, -1});
    FrameLoop::StepFrames(1, 0.25f);
    pair->Poll();
    ASSERT_EQ(received.size(), 1u);
    const Bytes& both = received.front();
    // The first pose takes 15 bytes with its time and the second 11 without it, 28 in all with the
    // message id.
    ASSERT_EQ(both.size(), 2u + (3 + 4 + 6 + 2) + (3 + 6 + 2));
    // The second pose starts at byte 2 + 15 = 17. Its z of -1 m is -100 cm, which is 0xFF9C, low
    // byte first.
    EXPECT_EQ(Bytes(both.begin() + 17, both.end()), (Bytes{0x03, 0x00, 0x18, 0, 0, 0, 0, 0x9C, 0xFF, 0, 0}));
}

TEST(NetWireFormats, TransformsTakeTheSmallestFormTheirValuesFit) {
    const Quaternion tilted = Quaternion::Euler(30, 200, -10);
    struct Case {
        const char* name;
        Vector3 position;
        Quaternion rotation;
        Vector3 velocity;
        Bytes bytes;  // after id, behaviour and the time
        float maxTurn;  // degrees the rotation may round by
    };
    // 1500 ms is 0x05DC, hence the DC 05 in each list. A velocity of 0.004 m/s rounds to zero and
    // is dropped with its flag. 400 m would be 40000 cm, more than a signed 16-bit value holds
    // (32767), so position and velocity go as floats. The tilted case has an empty list, and its
    // flags and size are checked instead.
    const Case cases[] = {
        {"centimetres, yaw, velocity", {0, 0, 1}, Quaternion::Identity(), {0, 0, 2},
         {0x1B, 0xDC, 0x05, 0x00, 0x00, 0, 0, 0, 0, 0x64, 0, 0, 0, 0, 0, 0, 0, 0xC8, 0}, 0},
        {"zero velocity is left out", {-1.5f, 0.25f, 0}, Quaternion::Euler(0, 90, 0), {0, 0.004f, 0},
         {0x1A, 0xDC, 0x05, 0x00, 0x00, 0x6A, 0xFF, 0x19, 0, 0, 0, 0x00, 0x40}, 0.01f},
        {"far away: floats", {400, 0, 0}, Quaternion::Identity(), {0, 0, 2},
          Cat({{0x13, 0xDC, 0x05, 0x00, 0x00, 0, 0, 0xC8, 0x43}, Bytes(8 + 2 + 8 + 3), {0x40}}), 0},
        {"tilted: three components", {0, 0, 0}, tilted, {}, {}, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransformMessage t;
        t.netId = 3;
        t.behaviourIndex = 1;
        // Asks for velocity and time only. Write() picks the compact forms itself and drops a
        // velocity that rounds to zero.
        t.flags = TransformMessage::HasVelocity | TransformMessage::HasTime;
        t.timeMs = 1500;
        t.position = c.position;
        t.rotation = c.rotation;
        t.velocity = c.velocity;
        NetWriter w;
        t.Write(w);
        const Bytes written(w.Data(), w.Data() + w.Size());
        if (!c.bytes.empty()) {
            // Skips the object id and the behaviour index, one byte each.
            EXPECT_EQ(Bytes(written.begin() + 2, written.end()), c.bytes);
        } else {
            EXPECT_EQ(written[2], TransformMessage::HasTime | TransformMessage::CompactPosition |
                                      TransformMessage::CompactRotation);
            // Object and behaviour, then flags, time, three 16-bit coordinates and a packed
            // rotation of four bytes: 17 in all, with no velocity as it is zero.
            EXPECT_EQ(written.size(), 2u + 1 + 4 + 6 + 4);
        }
        NetReader r(w.Bytes());
        TransformMessage back;
        ASSERT_TRUE(back.Read(r));
        EXPECT_EQ(r.Remaining(), 0u);
        EXPECT_EQ(back.timeMs, 1500u);
        // Each axis may be off by half a centimetre. Over three axes that is 0.005 * 1.732, so a
        // factor of 1.8 covers it with a little to spare.
        EXPECT_LE(Vector3::Distance(back.position, c.position), 0.005f * 1.8f);
        EXPECT_LE(Vector3::Distance(back.velocity, c.velocity), 0.005f * 1.8f);
        EXPECT_LE(Quaternion::Angle(back.rotation, c.rotation), c.maxTurn + 1e-3f);
        // AsReceived() gives the rounded values without going over the wire. They must equal what
        // was read exactly, not just closely.
        const TransformMessage received = t.AsReceived();
        EXPECT_EQ(received.position, back.position);
        EXPECT_EQ(received.velocity, back.velocity);
    }
}

TEST(NetWireFormats, SmallestThreeRotationsRoundByUnderAFifthOfADegree) {
    for (int i = 0; i < 200; ++i) {
        // The multipliers share no factor with 360, so no axis repeats an angle within the 200
        // steps. For i = 10 the angles are 10, 190 and 170.
        const Quaternion q = Quaternion::Euler(static_cast<float>(i * 37 % 360), static_cast<float>(i * 91 % 360),
                                               static_cast<float>(i * 53 % 360));
        TransformMessage t;
        t.rotation = q;
        const TransformMessage back = t.AsReceived();
        ASSERT_LE(Quaternion::Angle(back.rotation, q), 0.2f) << i;
    }
}

TEST(NetWireFormats, FullFloatTransformsAreReadAndBadFormsRefused) {
    // The float form, as an owner may send it: object 3, behaviour 1, velocity.
    Bytes floats{0x03, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F};  // (0, 0, 1)
    floats.insert(floats.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F});  // identity
    floats.insert(floats.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40});  // (0, 0, 2)
    NetReader r(floats);
    TransformMessage back;
    ASSERT_TRUE(back.Read(r));
    // Floats are not rounded on the way, so these comparisons are exact.
    EXPECT_EQ(back.position, (Vector3{0, 0, 1}));
    EXPECT_EQ(back.velocity, (Vector3{0, 0, 2}));

    struct Bad {
        uint8_t flags;
        const char* error;
    };
    for (const Bad& bad : {Bad{0x80, "unknown transform flags"}, Bad{0x84 | 0x40, "unknown transform flags"},
                           Bad{0x30, "transform has two rotation forms"}}) {
        Bytes bytes = floats;
        // Byte 2 holds the flags, after the object and behaviour. The rest stays a valid message,
        // so the refusal can only come from the flags.
        bytes[2] = bad.flags;
        NetReader reader(bytes);
        EXPECT_FALSE(back.Read(reader));
        EXPECT_STREQ(reader.Error(), bad.error);
    }
    Bytes nan = floats;
    // x fills bytes 3 to 6, lowest first, so these two are its top bytes and make it 0x7FC00000.
    nan[5] = 0xC0;  // x = NaN
    nan[6] = 0x7F;
    NetReader reader(nan);
    EXPECT_FALSE(back.Read(reader));
    EXPECT_STREQ(reader.Error(), "transform is not finite");
}

}  // namespace
}  // namespace arena::testing
