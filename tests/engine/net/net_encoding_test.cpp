/*
 * Pins the byte layout that NetWriter produces and NetReader accepts, and how the reader behaves
 * on bad input. A table of cases gives each primitive's exact bytes, checked in both directions,
 * so a change to the format fails here even if writer and reader still agree with each other.
 * Further tests cover the writer's buffer, and the fault tests feed the reader broken bytes and
 * check its error, its position and that the first error stays.
 */
#include "engine/wire/net_reader.h"
#include "engine/wire/net_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace arena {
namespace {

using Bytes = std::vector<uint8_t>;

// A copy, so the result does not change when the writer is reset or written to again.
Bytes Written(const NetWriter& w) {
    return {w.Data(), w.Data() + w.Size()};
}

struct EncodingCase {
    const char* name;
    std::function<void(NetWriter&)> write;
    std::function<bool(NetReader&)> readsBack;  // reads one value and compares it
    Bytes bytes;
};

// Builds a case from a matching pair of writer and reader methods. T is named at each call, so
// that a plain literal such as 0 takes the type of the methods.
template <typename T>
EncodingCase Case(const char* name, void (NetWriter::*write)(T), T (NetReader::*read)(), T value,
                  Bytes bytes) {
    // The lambdas copy the method pointers and the value, since they run after this call has
    // returned.
    return {name, [=](NetWriter& w) { (w.*write)(value); },
            [=](NetReader& r) { return (r.*read)() == value; }, std::move(bytes)};
}

// The packed rows sit on both sides of each change of length. Up to 240 the value is the byte
// itself. Up to 2287 the prefix and one byte hold the value less 240: 500 leaves 260 = 1 * 256 +
// 4, so 0xF1 + 1 and 0x04. Up to 67823, 0xF9 leads two bytes that hold the value less 2288. From
// there 0xFA and 0xFB lead three and four plain bytes, lowest first: 67824 is 0x0108F0, sent as F0
// 08 01.
std::vector<EncodingCase> EncodingCases() {
    using W = NetWriter;
    using R = NetReader;
    // Signed values are folded so that small ones stay short: 0, -1, 1 become 0, 1, 2, and the
    // smallest int32 becomes 0xFFFFFFFF. Fixed-width numbers go lowest byte first. A net id uses
    // the packed form: 300 - 240 = 60 = 0x3C after the prefix 0xF1.
    return {
        Case<uint32_t>("packed 0", &W::WritePackedUInt32, &R::ReadPackedUInt32, 0, {0x00}),
        Case<uint32_t>("packed 240", &W::WritePackedUInt32, &R::ReadPackedUInt32, 240, {0xF0}),
        Case<uint32_t>("packed 241", &W::WritePackedUInt32, &R::ReadPackedUInt32, 241, {0xF1, 0x01}),
        Case<uint32_t>("packed 500", &W::WritePackedUInt32, &R::ReadPackedUInt32, 500, {0xF2, 0x04}),
        Case<uint32_t>("packed 2287", &W::WritePackedUInt32, &R::ReadPackedUInt32, 2287, {0xF8, 0xFF}),
        Case<uint32_t>("packed 2288", &W::WritePackedUInt32, &R::ReadPackedUInt32, 2288, {0xF9, 0x00, 0x00}),
        Case<uint32_t>("packed 67823", &W::WritePackedUInt32, &R::ReadPackedUInt32, 67823,
                       {0xF9, 0xFF, 0xFF}),
        Case<uint32_t>("packed 67824", &W::WritePackedUInt32, &R::ReadPackedUInt32, 67824,
                       {0xFA, 0xF0, 0x08, 0x01}),
        Case<uint32_t>("packed 2^24-1", &W::WritePackedUInt32, &R::ReadPackedUInt32, 0xFFFFFF,
                       {0xFA, 0xFF, 0xFF, 0xFF}),
        Case<uint32_t>("packed 2^24", &W::WritePackedUInt32, &R::ReadPackedUInt32, 0x1000000,
                       {0xFB, 0x00, 0x00, 0x00, 0x01}),
        Case<uint32_t>("packed max", &W::WritePackedUInt32, &R::ReadPackedUInt32, 0xFFFFFFFF,
                       {0xFB, 0xFF, 0xFF, 0xFF, 0xFF}),
        Case<int32_t>("zig-zag 0", &W::WritePackedInt32, &R::ReadPackedInt32, 0, {0x00}),
        Case<int32_t>("zig-zag -1", &W::WritePackedInt32, &R::ReadPackedInt32, -1, {0x01}),
        Case<int32_t>("zig-zag 1", &W::WritePackedInt32, &R::ReadPackedInt32, 1, {0x02}),
        Case<int32_t>("zig-zag min", &W::WritePackedInt32, &R::ReadPackedInt32,
                      std::numeric_limits<int32_t>::min(), {0xFB, 0xFF, 0xFF, 0xFF, 0xFF}),
        Case<int32_t>("zig-zag max", &W::WritePackedInt32, &R::ReadPackedInt32,
                      std::numeric_limits<int32_t>::max(), {0xFB, 0xFE, 0xFF, 0xFF, 0xFF}),
        Case<uint8_t>("u8", &W::WriteUInt8, &R::ReadUInt8, 0xAB, {0xAB}),
        Case<uint16_t>("u16", &W::WriteUInt16, &R::ReadUInt16, 0x1234, {0x34, 0x12}),
        Case<uint32_t>("u32", &W::WriteUInt32, &R::ReadUInt32, 0x12345678, {0x78, 0x56, 0x34, 0x12}),
        Case<uint64_t>("u64", &W::WriteUInt64, &R::ReadUInt64, 0x0102030405060708,
                       {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}),
        Case<int32_t>("i32 -2", &W::WriteInt32, &R::ReadInt32, -2, {0xFE, 0xFF, 0xFF, 0xFF}),
        Case<float>("f32 1", &W::WriteFloat, &R::ReadFloat, 1.0f, {0x00, 0x00, 0x80, 0x3F}),
        Case<float>("f32 -2.5", &W::WriteFloat, &R::ReadFloat, -2.5f, {0x00, 0x00, 0x20, 0xC0}),
        Case<bool>("bool true", &W::WriteBool, &R::ReadBool, true, {0x01}),
        Case<bool>("bool false", &W::WriteBool, &R::ReadBool, false, {0x00}),
        Case<NetId>("net id 300", &W::WriteNetId, &R::ReadNetId, 300, {0xF1, 0x3C}),
        {"string hi",
         [](W& w) { w.WriteString("hi"); },
         [](R& r) { return r.ReadString() == "hi"; },
         {0x02, 'h', 'i'}},
        {"string empty",
         [](W& w) { w.WriteString(""); },
         [](R& r) { return r.ReadString().empty(); },
         {0x00}},
        {"string UTF-8 is bytes",
         [](W& w) { w.WriteString("\xC3\xA9"); },
         [](R& r) { return r.ReadString() == "\xC3\xA9"; },
         {0x02, 0xC3, 0xA9}},
        {"bytes and size",
         [](W& w) {
             // The count goes first, in the same way as for strings: 0x02, then the two bytes.
             w.WriteBytesAndSize(Bytes{7, 8});
         },
         [](R& r) {
             auto b = r.ReadBytesAndSize();
             return Bytes(b.begin(), b.end()) == Bytes{7, 8};
         },
         {0x02, 0x07, 0x08}},
        {"raw bytes",
         [](W& w) {
             w.WriteBytes(Bytes{7, 8});
         },
         [](R& r) {
             // No count is on the wire here, so the reader has to know the length from elsewhere.
             auto b = r.ReadBytes(2);
             return Bytes(b.begin(), b.end()) == Bytes{7, 8};
         },
         {0x07, 0x08}},
        {"vector2",
         [](W& w) {
             w.WriteVector2({0.5f, -1});
         },
         [](R& r) { return r.ReadVector2() == Vector2(0.5f, -1); },
         {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0xBF}},
        {"vector3",
         [](W& w) {
             w.WriteVector3({1, 2, 3});
         },
         [](R& r) { return r.ReadVector3() == Vector3(1, 2, 3); },
         {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40}},
        {"quaternion xyzw",
         [](W& w) {
             w.WriteQuaternion({0, 0, 0, 1});
         },
         [](R& r) {
             // Compared part by part; with w = 1 as the one part that is not zero, the bytes show
             // that w is written last.
             const Quaternion q = r.ReadQuaternion();
             return q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1;
         },
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}},
    };
}

TEST(NetEncoding, EveryPrimitiveWritesItsExactBytesAndReadsBack) {
    for (const EncodingCase& c : EncodingCases()) {
        SCOPED_TRACE(c.name);
        NetWriter w;
        c.write(w);
        EXPECT_EQ(Written(w), c.bytes);
        // Reads the table's bytes and not the writer's, so the reader is tested even when the
        // writer got them wrong.
        NetReader r(c.bytes);
        EXPECT_TRUE(c.readsBack(r));
        EXPECT_TRUE(r.Ok()) << r.Error();
        // The read must use up exactly its own bytes, or whatever follows in a packet would be
        // read from the wrong place.
        EXPECT_EQ(r.Remaining(), 0u);
    }
}

TEST(NetEncoding, PackedSizeMatchesWrittenLengthAtEveryBoundary) {
    NetWriter w;
    // The last value of each length and the first of the next: the sizes are 1, 1, 2, 2, 3, 3, 4,
    // 4, 5 and 5.
    for (uint32_t v : {0u, 240u, 241u, 2287u, 2288u, 67823u, 67824u, 0xFFFFFFu, 0x1000000u, 0xFFFFFFFFu}) {
        // Without the reset Size would add up over all the values.
        w.Reset();
        w.WritePackedUInt32(v);
        EXPECT_EQ(w.Size(), PackedUInt32Size(v)) << v;
    }
}

TEST(NetEncoding, WriterResetReusesBufferForTheNextPacket) {
    NetWriter w;
    w.WriteString("a longer first packet");
    const uint8_t* buffer = w.Data();
    w.Reset();
    EXPECT_EQ(w.Size(), 0u);
    w.WriteUInt8(9);
    EXPECT_EQ(Written(w), Bytes{9});
    // The second packet is shorter than the first, so it fits and the same address shows that
    // nothing was allocated anew.
    EXPECT_EQ(w.Data(), buffer);
}

TEST(NetEncoding, WriterGrowsPastItsFirstBuffer) {
    NetWriter w;
    // 241 values of one byte, 2047 of two and 7712 of three make 27471 bytes, written without a
    // reset.
    for (uint32_t i = 0; i < 10000; ++i) w.WritePackedUInt32(i);
    NetReader r(w.Bytes());
    for (uint32_t i = 0; i < 10000; ++i) ASSERT_EQ(r.ReadPackedUInt32(), i);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);
}

struct FaultCase {
    const char* name;
    Bytes bytes;
    std::function<void(NetReader&)> read;
    const char* error;
    // Zero fits the cases whose very first read fails; a case with a good read before the bad one
    // has to name its position.
    size_t position = 0;  // where the faulty read started
};

TEST(NetReaderFaults, BadInputSetsTheErrorAtTheFaultyRead) {
    // A value must come in its shortest form: 0xF1 0x00 would mean 240, which fits in one byte, so
    // it is refused. Prefixes above 0xFB are refused too. The string over the default limit has no
    // text after its length, yet the limit is the error expected, so that check comes before the
    // one for the end.
    const std::vector<FaultCase> cases = {
        {"u32 from three bytes", {1, 2, 3}, [](NetReader& r) { r.ReadUInt32(); }, "past the end"},
        {"u8 from nothing", {}, [](NetReader& r) { r.ReadUInt8(); }, "past the end"},
        {"packed prefix 252", {0xFC, 0, 0, 0, 0}, [](NetReader& r) { r.ReadPackedUInt32(); }, "prefix"},
        {"packed prefix 255", {0xFF}, [](NetReader& r) { r.ReadPackedUInt32(); }, "prefix"},
        {"packed truncated", {0xF9, 0x00}, [](NetReader& r) { r.ReadPackedUInt32(); }, "past the end"},
        {"packed 240 in two bytes", {0xF1, 0x00}, [](NetReader& r) { r.ReadPackedUInt32(); }, "shortest"},
        {"packed small in four bytes",
         {0xFA, 0x05, 0, 0},
         [](NetReader& r) { r.ReadPackedUInt32(); },
         "shortest"},
        {"packed small in five bytes",
         {0xFB, 0x05, 0, 0, 0},
         [](NetReader& r) { r.ReadPackedUInt32(); },
         "shortest"},
        {"string past the end", {0x05, 'a'}, [](NetReader& r) { r.ReadString(); }, "past the end"},
        {"string over the default limit",
         {0xF9, 0x77, 0x11},
         [](NetReader& r) { r.ReadString(); },
         "over the limit"},
        {"string over a set limit",
         {0x03, 'a', 'b', 'c'},
         [](NetReader& r) {
             // A limit set on the reader counts from the next read: length 3 against 2 is refused
             // although all three bytes are there.
             r.SetMaxStringLength(2);
             r.ReadString();
         },
         "over the limit"},
        {"bool byte 2", {0x02}, [](NetReader& r) { r.ReadBool(); }, "neither 0 nor 1"},
        {"byte count past the end", {0x03, 1, 2}, [](NetReader& r) { r.ReadBytesAndSize(); }, "past the end"},
        {"vector3 short", {0, 0, 0x80, 0x3F, 0, 0}, [](NetReader& r) { r.ReadVector3(); }, "past the end", 4},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        NetReader r(c.bytes);
        c.read(r);
        EXPECT_FALSE(r.Ok());
        EXPECT_NE(std::string(r.Error()).find(c.error), std::string::npos) << r.Error();
        // The position stays at the start of the failed read, even when its prefix could be read.
        // In the short vector3 the first float takes 4 bytes and the second finds just 2, so it is
        // 4 and not 0.
        EXPECT_EQ(r.Position(), c.position);
        // Nothing is left after an error, whatever bytes remain, so a loop that reads while
        // something remains comes to an end.
        EXPECT_EQ(r.Remaining(), 0u);
    }
}

TEST(NetReaderFaults, StringExactlyAtTheLimitIsAccepted) {
    NetWriter w;
    // The limit itself is still allowed; a length is refused when it goes above it.
    w.WriteString(std::string(NetReader::DefaultMaxStringLength, 'x'));
    NetReader r(w.Bytes());
    EXPECT_EQ(r.ReadString().size(), NetReader::DefaultMaxStringLength);
    EXPECT_TRUE(r.Ok());
}

TEST(NetReaderFaults, ErrorIsStickyAndLaterReadsReturnZeroValues) {
    NetWriter w;
    w.WriteUInt8(7);
    w.WriteUInt8(2);  // not a bool
    w.WriteString("left over");
    w.WriteVector3({1, 2, 3});
    NetReader r(w.Bytes());
    EXPECT_EQ(r.ReadUInt8(), 7);
    // The byte 2 is not taken as true: the read fails, gives false and leaves the position at 1,
    // behind the first byte.
    EXPECT_FALSE(r.ReadBool());
    EXPECT_EQ(r.Position(), 1u);
    // The bytes of a valid string do follow, but after an error they are not read. A handler can
    // thus read all its fields and check Ok once at the end.
    EXPECT_EQ(r.ReadString(), "");
    EXPECT_EQ(r.ReadVector3(), Vector3());
    EXPECT_EQ(r.ReadPackedUInt32(), 0u);
    EXPECT_FALSE(r.Ok());
    EXPECT_STREQ(r.Error(), "bool byte is neither 0 nor 1");
    EXPECT_EQ(r.Position(), 1u);
}

TEST(NetReaderFaults, FailKeepsTheFirstReason) {
    const Bytes bytes{1, 2};
    NetReader r(bytes);
    r.Fail("value out of range");
    // Four bytes are asked for and two are there, so this read would fail on its own account; the
    // reason given to Fail must not be replaced by that.
    r.ReadUInt32();
    EXPECT_STREQ(r.Error(), "value out of range");
}

}  // namespace
}  // namespace arena
