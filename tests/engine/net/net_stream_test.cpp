// One Serialize template per format: the write, read and measure streams agree, and a reading
// stream's ranged field refuses what lies outside its range, which the server counts against the
// sender like any malformed message.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/wire/net_stream.h"
#include "tests/engine/net/net_test_objects.h"

namespace arena::testing {
namespace {

using Bytes = std::vector<uint8_t>;

/// A message with a ranged field of every kind.
struct RangedMessage final : NetStreamMessage<RangedMessage> {
    static constexpr size_t kMaxName = 8;
    std::string name;
    int32_t level = 1;         ///< 1..50
    uint32_t slot = 0;         ///< 0..240
    float speed = 0;           ///< 0..10
    std::vector<int32_t> ids;  ///< at most 3

    using NetStreamMessage::Serialize;
    // One body serves every stream type, with fields passed by reference so a reading stream can
    // fill them. The order of the calls is the wire format, and && stops at the first field that
    // fails, leaving later ones untouched. The using line above keeps the base's Serialize
    // visible, which this template would otherwise hide.
    template <NetStream Stream>
    bool Serialize(Stream& s) {
        return s.String(name, kMaxName) && s.Int32(level, 1, 50) && s.Packed(slot, 0, 240) &&
               s.Float(speed, 0, 10) &&
               s.Array(ids, 3, 1, [](Stream& each, int32_t& id) { return each.Int32(id); });
    }
};

// Takes the base type, so the bytes come from the virtual Serialize(NetWriter&) and not from a
// direct call to the template. They are copied out because the writer ends with the function.
Bytes Written(const NetMessage& m) {
    NetWriter w;
    m.Serialize(w);
    return Bytes(w.Bytes().begin(), w.Bytes().end());
}

// Writes with no range check, so the cases can hand a reading stream floats that a ranged field
// must refuse, NaN included.
Bytes FloatBytes(float v) {
    NetWriter w;
    w.WriteFloat(v);
    return Bytes(w.Bytes().begin(), w.Bytes().end());
}

TEST(NetStreamTest, RangedReadsTakeTheirRangeAndFailOutsideIt) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<bool(NetReadStream&)> read;
        const char* fault;  ///< "" when the read succeeds
    };
    // Targets shared by the readers below. The loop checks success and the fault text, not the
    // values left here.
    int32_t i = 0;
    uint32_t u = 0;
    float f = 0;
    std::string text;
    auto level = [&](NetReadStream& s) { return s.Int32(i, 1, 50); };
    auto slot = [&](NetReadStream& s) { return s.Packed(u, 0, 240); };
    // NaN compares false with both bounds, so a check that only asks whether the value is below 0
    // or above 10 would let it through; the NaN case guards against that.
    auto speed = [&](NetReadStream& s) { return s.Float(f, 0, 10); };
    auto name = [&](NetReadStream& s) { return s.String(text, 3); };
    const Case cases[] = {
        {"int32 lowest", {0x01}, level, ""},
        {"int32 highest", {0x32}, level, ""},
        {"int32 below", {0x00}, level, "value out of range"},
        {"int32 negative", {0xFB, 0xFF, 0xFF, 0xFF, 0xFF}, level, "value out of range"},
        {"int32 above", {0x33}, level, "value out of range"},
        {"int32 truncated", {0xFB, 0xFF}, level, "read past the end"},
        {"packed highest", {0xF0}, slot, ""},
        {"packed above", {0xF1, 0x01}, slot, "value out of range"},
        {"packed truncated", {}, slot, "read past the end"},
        {"float in range", FloatBytes(10), speed, ""},
        {"float below", FloatBytes(-0.5f), speed, "value out of range"},
        {"float above", FloatBytes(10.5f), speed, "value out of range"},
        {"float not a number", FloatBytes(std::numeric_limits<float>::quiet_NaN()), speed,
         "value out of range"},
        {"float truncated", {0x00, 0x00, 0x20}, speed, "read past the end"},
        {"string at its limit", {0x03, 'a', 'b', 'c'}, name, ""},
        {"string over its limit", {0x04, 'a', 'b', 'c', 'd'}, name, "string length over the limit"},
        {"string truncated", {0x03, 'a'}, name, "string length past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetReader r(c.bytes);
        NetReadStream s(r);
        const bool ok = c.read(s);
        EXPECT_EQ(ok, *c.fault == '\0');
        EXPECT_EQ(r.Ok(), ok);
        EXPECT_STREQ(r.Error(), c.fault);
        // This read has no range of its own, so it tests that an earlier failure stays with the
        // stream.
        if (!ok) EXPECT_FALSE(s.Int32(i)) << "a failed stream reads nothing more";
    }
}

TEST(NetStreamTest, StringLimitAppliesToItsFieldOnly) {
    NetWriter w;
    w.WriteString("abcd");
    w.WriteString("abcd");
    NetReader r(w.Bytes());
    NetReadStream s(r);
    std::string a, b;
    // The first text is exactly at its limit of 4. The second call passes no limit, so the
    // reader's usual one must be back in force by then, as the next check confirms.
    EXPECT_TRUE(s.String(a, 4) && s.String(b));
    EXPECT_EQ(r.MaxStringLength(), NetReader::DefaultMaxStringLength);
}

TEST(NetStreamTest, OneDeclarationWritesReadsAndSizesTheSameBytes) {
    RangedMessage m;
    m.name = "Al";
    m.level = 50;
    m.slot = 240;
    m.speed = 1.5f;
    m.ids = {-1, 7};
    // "Al", level 50, slot 240, 1.5f, count 2 (u16), -1 as the packed u32 of its pattern, 7.
    const Bytes expected{0x02, 'A',  'l',  0x32, 0xF0, 0x00, 0x00, 0xC0, 0x3F,
                         0x02, 0x00, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0x07};
    // Later checks rely on this: the bytes are compared with a hand-written list first, so writing
    // and reading cannot agree on the same mistake.
    ASSERT_EQ(Written(m), expected);
    // The measured size must match without a writer: 3 for the name, 1 for level, 1 for slot, 4
    // for speed, 2 for the count, and 5 + 1 for the ids make 17.
    EXPECT_EQ(m.BodySize(), expected.size());

    RangedMessage back;
    NetReader r(expected);
    ASSERT_TRUE(back.Deserialize(r));
    // Nothing may be left over, which shows that reading consumed each field at the width it was
    // written.
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(back.name, m.name);
    EXPECT_EQ(back.level, m.level);
    EXPECT_EQ(back.slot, m.slot);
    EXPECT_EQ(back.speed, m.speed);
    EXPECT_EQ(back.ids, m.ids);
}

TEST(NetStreamTest, ArrayCountOverItsLimitOrPastTheBodyFails) {
    // The first seven bytes are valid earlier fields, so only the array can fail. A count of 4 is
    // over the limit of 3 although four bytes follow; a count of 3 is allowed, but only two bytes
    // remain.
    for (const auto& [bytes, fault] : std::vector<std::pair<Bytes, const char*>>{
             {{0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 1, 2, 3, 4}, "array count out of range"},
             {{0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 1, 2}, "array longer than its message"},
         }) {
        RangedMessage m;
        NetReader r(bytes);
        EXPECT_FALSE(m.Deserialize(r));
        EXPECT_STREQ(r.Error(), fault);
    }
}

constexpr MessageId kRangedMessageId = FirstGameMessageId + 7;

TEST_F(NetTest, RangedRefusalIsAProtocolFaultOfTheSender) {
    TestManager* server = StartServer();
    std::vector<int32_t> levels;
    server->RegisterServerMessage<RangedMessage>(
        kRangedMessageId, [&](NetConnection&, const RangedMessage& m) { levels.push_back(m.level); });
    TestManager* client = JoinClient(*server);

    RangedMessage m;
    m.level = 50;
    // The valid message goes first to prove that the route to the handler works; otherwise the
    // handler's silence after the second one would prove nothing.
    ASSERT_TRUE(client->SendToServer(kRangedMessageId, m));
    ASSERT_TRUE(StepUntil([&] { return levels.size() == 1; })) << "a value within the range is handled";

    LogCapture log;
    // One past the upper bound. Sending it still succeeds, because the range is enforced by the
    // stream that reads the message on the server.
    m.level = 51;
    ASSERT_TRUE(client->SendToServer(kRangedMessageId, m));
    // Waits for the drop to reach the client. The server has refused the message by then, so the
    // checks below need no waiting of their own.
    ASSERT_TRUE(StepUntil([&] { return !client->IsClientActive(); })) << "a value past it drops the sender";
    EXPECT_EQ(client->errors, std::vector<int>{static_cast<int>(DisconnectReason::BadMessage)});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "value out of range"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "disconnecting client connection"));
    EXPECT_EQ(levels, std::vector<int32_t>{50}) << "the refused message reached no handler";
}

}  // namespace
}  // namespace arena::testing
