/*
 * Checks how a message is framed into a packet and how a packet reaches its handler. The writing
 * tests compare the output of WriteMessage byte for byte. The dispatch tests feed hand-built
 * packets to a MessageHandlers table as if they came from the server end of a LocalConnectionPair,
 * then look at the returned status, the log and what the handlers recorded. A handler reads from a
 * reader already past the id, and a failure raised on that reader by the message or the handler
 * comes back as Malformed.
 */
#include "engine/base/log.h"
#include "engine/net/local_connection_pair.h"
#include "engine/net/message_handlers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace arena {
namespace {

using Bytes = std::vector<uint8_t>;

struct ChatLine : NetMessage {
    std::string text;
    bool shout = false;
    void Serialize(NetWriter& w) const override {
        w.WriteString(text);
        w.WriteBool(shout);
    }
    bool Deserialize(NetReader& r) override {
        text = r.ReadString();
        shout = r.ReadBool();
        // Asked only while the reader is still good, so a body that was cut short keeps its own
        // read error instead of being reported as an empty line.
        if (r.Ok() && text.empty()) r.Fail("empty chat line");
        return r.Ok();
    }
};

constexpr MessageId ChatId = 10001;

TEST(NetMessage, PacketIsLittleEndianIdThenBody) {
    NetWriter w;
    // The writer is dirty on purpose: the expected packet starts at the id, so WriteMessage has to
    // discard what the writer held.
    w.WriteString("stale bytes from an earlier packet");
    ChatLine line;
    line.text = "x";
    line.shout = true;
    WriteMessage(w, ChatId, line);
    // 10001 is 0x2711, so 0x11 goes first; then come the text's length 1, 'x', and the bool as 1.
    EXPECT_EQ(Bytes(w.Data(), w.Data() + w.Size()), (Bytes{0x11, 0x27, 0x01, 'x', 0x01}));
}

TEST(NetMessage, LayerIdsStayBelowTheGameRange) {
    EXPECT_TRUE(IsLayerMessageId(LayerMessageId::SceneChange));
    EXPECT_TRUE(IsLayerMessageId(LayerMessageId::DisconnectReason));
    EXPECT_FALSE(IsLayerMessageId(0));
    EXPECT_FALSE(IsLayerMessageId(ChatId));
}

struct DispatchCase {
    const char* name;
    Bytes packet;
    DispatchStatus status;
    const char* logged;  // expected in a warning; null when none
};

TEST(MessageHandlers, DispatchReportsEachFaultWithALogLine) {
    LocalConnectionPair pair;
    MessageHandlers handlers;
    std::vector<std::string> received;
    handlers.RegisterMessage<ChatLine>(ChatId,
                                       [&](NetConnection&, ChatLine& m) { received.push_back(m.text); });
    // Works on the raw reader without a message type. The packet for id 7 carries 0x0B, which is
    // 11 and one past the limit, so Dispatch has to look at the reader again after the handler
    // returns.
    handlers.Register(7, [](NetConnection&, NetReader& r) {
        if (r.ReadPackedUInt32() > 10) r.Fail("count out of range");
    });
    const std::vector<DispatchCase> cases = {
        {"handled", {0x11, 0x27, 0x02, 'h', 'i', 0x00}, DispatchStatus::Handled, nullptr},
        {"empty packet", {}, DispatchStatus::Truncated, "too short for a message id"},
        {"one byte", {0x11}, DispatchStatus::Truncated, "too short for a message id"},
        {"unknown id", {0x39, 0x05, 0x00}, DispatchStatus::UnknownId, "unknown message id 1337"},
        {"body cut short", {0x11, 0x27, 0x05, 'h'}, DispatchStatus::Malformed, "malformed message 10001"},
        {"message rejects a value", {0x11, 0x27, 0x00, 0x00}, DispatchStatus::Malformed, "empty chat line"},
        {"handler fails the reader", {0x07, 0x00, 0x0B}, DispatchStatus::Malformed, "count out of range"},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const DispatchResult result = handlers.Dispatch(pair.ServerSide(), c.packet);
        EXPECT_EQ(result.status, c.status);
        if (c.logged) {
            EXPECT_TRUE(log.Contains(LogLevel::Warning, c.logged));
            EXPECT_TRUE(
                log.Contains(LogLevel::Warning, "connection " + std::to_string(pair.ServerSide().Id())));
        } else {
            EXPECT_EQ(log.Count(LogLevel::Warning), 0);
        }
    }
    // Three packets carry the chat id but only the first is well formed; the two malformed ones
    // must not reach the callback.
    EXPECT_EQ(received, std::vector<std::string>{"hi"});
}

TEST(MessageHandlers, HandlerMayRemoveOrReplaceItselfWhileRunning) {
    LocalConnectionPair pair;
    MessageHandlers handlers;
    int calls = 0;
    handlers.Register(5, [&](NetConnection&, NetReader&) {
        ++calls;
        // Overwrites the entry whose handler is still running. The replacement counts from the
        // next dispatch on: 1 from the first packet and 10 from the second make the 11 checked
        // below.
        handlers.Register(5, [&](NetConnection&, NetReader&) { calls += 10; });
    });
    const Bytes packet{0x05, 0x00};
    EXPECT_TRUE(handlers.Dispatch(pair.ServerSide(), packet).Ok());
    EXPECT_TRUE(handlers.Dispatch(pair.ServerSide(), packet).Ok());
    handlers.Register(6, [&](NetConnection&, NetReader&) { handlers.Unregister(6); });
    EXPECT_TRUE(handlers.Dispatch(pair.ServerSide(), Bytes{0x06, 0x00}).Ok());
    EXPECT_FALSE(handlers.Has(6));
    EXPECT_EQ(calls, 11);
}

// The framing example of docs/protocol.md, byte for byte, and the rule beside it: bytes a
// handler leaves unread are ignored.
TEST(NetMessage, DocumentedFramingExampleWritesAndDispatchesExactly) {
    // 10003 is 0x2713 and 12.5f is 0x41480000, both low byte first; the last byte is the bool.
    const Bytes documented{0x13, 0x27, 0x00, 0x00, 0x48, 0x41, 0x01};
    NetWriter w;
    WriteMessage(w, 10003, [](NetWriter& body) {
        body.WriteFloat(12.5f);
        body.WriteBool(true);
    });
    EXPECT_EQ(Bytes(w.Data(), w.Data() + w.Size()), documented);

    LocalConnectionPair pair;
    MessageHandlers handlers;
    std::vector<std::pair<float, bool>> read;
    handlers.Register(10003, [&](NetConnection&, NetReader& r) {
        // Read in a statement of its own because the arguments of one call may be evaluated in any
        // order, and the float must leave the reader before the bool.
        const float remains = r.ReadFloat();
        read.emplace_back(remains, r.ReadBool());
    });
    Bytes longer = documented;
    longer.push_back(0xEE);
    EXPECT_TRUE(handlers.Dispatch(pair.ServerSide(), documented).Ok());
    EXPECT_TRUE(handlers.Dispatch(pair.ServerSide(), longer).Ok());
    EXPECT_EQ(read, (std::vector<std::pair<float, bool>>{{12.5f, true}, {12.5f, true}}));
}

}  // namespace
}  // namespace arena
