// A client that sends something the server cannot take is disconnected with BadMessage; the server
// goes on serving everyone else.

#include <gtest/gtest.h>

#include <limits>

#include "engine/net/net_hash.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_transform.h"
#include "tests/engine/net/net_test_objects.h"

namespace arena::testing {
namespace {

struct BadPacket {
    const char* name;
    const char* fault;  ///< what the server's log line names
    // Gets the net id of the sender's own player, so a packet can be right in everything but the
    // one fault it tests.
    std::function<void(NetWriter&, arena::NetId own)> write;
};

// Writes the message id and call header but no argument bytes. A call that passes the header
// checks therefore fails when its argument is read.
void Call(NetWriter& w, arena::NetId id, uint8_t behaviour, uint32_t callId) {
    w.WriteUInt16(LayerMessageId::Command);
    CallHeader{id, behaviour, callId}.Write(w);
}

// Belongs to the pawn at behaviour 0, so the rows using it get past the unknown id check and fail
// on the index, the class or the arguments.
const uint32_t Heal = NetNameHash("TestPawn::OnCmdHeal");

const BadPacket badPackets[] = {
    {"shorter than an id", "too short for a message id", [](NetWriter& w, arena::NetId) { w.WriteUInt8(1); }},
    {"no handler for the id", "unknown message id 12345", [](NetWriter& w, arena::NetId) { w.WriteUInt16(12345); }},
    {"a server-to-client message", "unknown message id 4", [](NetWriter& w, arena::NetId) { w.WriteUInt16(LayerMessageId::Spawn); }},
    {"unknown command id", "unknown command id", [](NetWriter& w, arena::NetId own) { Call(w, own, 0, 777); }},
    {"a client call sent as a command", "unknown command id",
     [](NetWriter& w, arena::NetId own) { Call(w, own, 0, NetNameHash("TestPawn::RpcShout")); }},
    {"behaviour index out of range", "behaviour index out of range", [](NetWriter& w, arena::NetId own) { Call(w, own, 9, Heal); }},
    {"command of another behaviour", "command of another class", [](NetWriter& w, arena::NetId own) { Call(w, own, 1, Heal); }},
    {"command arguments cut short", "read past the end", [](NetWriter& w, arena::NetId own) { Call(w, own, 0, Heal); }},
    {"player controller id out of range", "player controller id out of range",
     [](NetWriter& w, arena::NetId) {
         // The 0 written last announces no extra bytes, which leaves 99 as the only thing to
         // refuse.
         w.WriteUInt16(LayerMessageId::AddPlayer);
         w.WritePackedUInt32(99);
         w.WritePackedUInt32(0);
     }},
    {"extra message length past the end", "byte count past the end",
     [](NetWriter& w, arena::NetId) {
         // Controller id 1 is in range, so the fault is the 5000 bytes that are announced but
         // never written.
         w.WriteUInt16(LayerMessageId::AddPlayer);
         w.WritePackedUInt32(1);
         w.WritePackedUInt32(5000);
     }},
    {"string length over the limit", "string length over the limit",
     [](NetWriter& w, arena::NetId) {
         // No characters follow the length, so the limit has to be checked before the bytes are
         // looked for; otherwise the log would name a read past the end.
         w.WriteUInt16(LayerMessageId::Ready);
         w.WritePackedUInt32(40000);
     }},
    {"transform that is not finite", "transform is not finite",
     [](NetWriter& w, arena::NetId own) {
         w.WriteUInt16(LayerMessageId::Transform);
         TransformMessage t;
         t.netId = own;
         t.behaviourIndex = 2;  // the player's NetTransform, which the owner moves
         t.position = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
         t.Write(w);
     }},
};

TEST_F(NetTest, BadMessagesDisconnectTheSenderOnly) {
    // Players the owner moves, so a transform row reaches the pose checks.
    SceneObject* runner = World::Get().CreateTemplate("Runner");
    // The order of the components below fixes the behaviour indexes used in the table: pawn 0,
    // badge 1, transform 2. Reordering them would make the packets hit other checks.
    runner->AddComponent<NetIdentity>();
    runner->AddComponent<TestPawn>();
    runner->AddComponent<TestBadge>();
    runner->AddComponent<NetTransform>()->authority = NetTransform::Authority::Owner;
    // Sixteen places hold the good client and all twelve senders, even if dropped ones were still
    // being counted.
    TestManager* server = StartServer(16);
    server->playerTemplate = TemplateRef<SceneObject>(runner, "Runner");
    server->RegisterTemplate(server->playerTemplate);
    auto join = [&] {
        TestManager* c = MakeManager("Client");
        c->RegisterTemplate("Runner", runner);
        c->networkPort = server->Port();
        EXPECT_TRUE(c->StartClient());
        // EXPECT and not ASSERT, because ASSERT returns nothing and this lambda returns the
        // manager. The loop below checks the pawn again before using it.
        EXPECT_TRUE(StepUntil([&] { return LocalPawn(*c) != nullptr; })) << "client got no player";
        return c;
    };
    TestManager* good = join();
    for (const BadPacket& bad : badPackets) {
        SCOPED_TRACE(bad.name);
        TestManager* sender = join();
        ASSERT_NE(LocalPawn(*sender), nullptr);
        NetWriter w;
        bad.write(w, LocalPawn(*sender)->GetNetId());
        // Starts after the join, so the warnings found below come from the bad packet.
        LogCapture log;
        sender->ClientConnection()->Send(NetChannel::Reliable, w);
        ASSERT_TRUE(StepUntil([&] { return !sender->IsClientActive(); }));
        EXPECT_EQ(sender->errors, std::vector<int>{static_cast<int>(DisconnectReason::BadMessage)});
        // Matching the fault text shows that the intended check refused the packet, not just that
        // the sender was dropped for some reason.
        EXPECT_TRUE(log.Contains(LogLevel::Warning, bad.fault));
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "disconnecting client connection"));
        World::Get().Destroy(&sender->Object());
    }
    // The one connection left is the good client's.
    ASSERT_TRUE(StepUntil([&] { return server->ConnectionCount() == 1; }));
    // The server still serves the client that behaved.
    LocalPawn(*good)->CmdHeal(1);
    // Health starts at 100, so 101 shows the command reached the server and its result came back.
    EXPECT_TRUE(StepUntil([&] { return LocalPawn(*good)->health.Get() == 101; }));
}

}  // namespace
}  // namespace arena::testing
