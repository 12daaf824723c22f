// The recording file: written as the packets come, bounded, and read back whole; anything else
// (another version, a cut, corrupt records) is refused with what and where, never half-read.

#include "engine/net/net_recording.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "tests/support/test_support.h"

namespace arena::testing {
namespace {

// Stream buffer iterators skip no whitespace and binary mode translates no line ends, so the
// result matches the file exactly. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class NetRecordingTest : public ::testing::Test {
protected:
    /// Two packets, the second unreliable, into `file`.
    std::vector<uint8_t> WriteTwo(size_t bound = 1 << 20) {
        NetRecordingWriter writer;
        std::string error;
        EXPECT_TRUE(writer.Open(file.string(), "TestArena", "Deathmatch", bound, error)) << error;
        EXPECT_TRUE(writer.Append(0, NetChannel::Reliable, std::vector<uint8_t>{1, 0, 'x'}));
        // Kept rather than expected, since a small bound makes this append return false. Close
        // must succeed either way, and the file is read only after it.
        secondTaken = writer.Append(40, NetChannel::Unreliable, std::vector<uint8_t>{11, 0, 7, 7});
        EXPECT_TRUE(writer.Close());
        return FileBytes(file);
    }

    bool secondTaken = false;
    // Must stay declared before file, whose initialiser calls dir.Path(); members are initialised
    // in declaration order.
    TempDir dir;
    std::filesystem::path file = dir.Path() / "match.arenarec";
};

TEST_F(NetRecordingTest, WhatIsWrittenReadsBackPacketForPacket) {
    const std::vector<uint8_t> bytes = WriteTwo();
    EXPECT_TRUE(secondTaken);
    // 8 bytes of mark, 2 of version, then each name behind a length byte: 8 + 2 + (1 + 9) + (1 +
    // 10) = 31, the header size the other tests use for their offsets.
    const std::vector<uint8_t> header = {'A', 'R', 'E', 'N', 'A', 'R', 'E', 'C', 1,   0,  9,
                                         'T', 'e', 's', 't', 'A', 'r', 'e', 'n', 'a', 10, 'D',
                                         'e', 'a', 't', 'h', 'm', 'a', 't', 'c', 'h'};
    // Stops the test here if the file is too short, because std::equal would otherwise read past
    // its end.
    ASSERT_GE(bytes.size(), header.size());
    EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin())) << "mark, version 1, scene, rule";
    const std::vector<uint8_t> end = {0xFF, 2, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(end.begin(), end.end(), bytes.end() - 6)) << "two packets, not cut";

    NetRecording read;
    std::string error;
    ASSERT_TRUE(ReadNetRecordingFile(file.string(), read, error)) << error;
    EXPECT_EQ(read.scene, "TestArena");
    EXPECT_EQ(read.rule, "Deathmatch");
    EXPECT_FALSE(read.cut);
    ASSERT_EQ(read.packets.size(), 2u);
    EXPECT_EQ(read.packets[1].timeMs, 40u);
    EXPECT_EQ(read.packets[1].channel, NetChannel::Unreliable);
    EXPECT_EQ(read.packets[1].bytes, (std::vector<uint8_t>{11, 0, 7, 7}));
}

TEST_F(NetRecordingTest, TheSizeBoundCutsTheRecordingAndSaysSo) {
    const size_t headerBytes = 31, firstRecord = 10 + 3, endRecord = 6;
    // The bound is 31 + 13 + 6 + 5 = 55. One packet with the end record needs 50 and fits; the
    // second record takes 10 + 4 = 14 more, 64 in all, so it is refused.
    WriteTwo(headerBytes + firstRecord + endRecord + 5);
    EXPECT_FALSE(secondTaken);
    NetRecording read;
    std::string error;
    // A recording cut by its bound still has its end record and reads back without error, unlike a
    // file that merely stops.
    ASSERT_TRUE(ReadNetRecordingFile(file.string(), read, error)) << error;
    EXPECT_TRUE(read.cut);
    EXPECT_EQ(read.packets.size(), 1u);
    EXPECT_LE(FileBytes(file).size(), headerBytes + firstRecord + endRecord + 5);
}

TEST_F(NetRecordingTest, ABadFileIsRefusedWithWhatIsWrong) {
    const std::vector<uint8_t> good = WriteTwo();
    // Offset of the first record. Within a record the kind is at +0, the time at +1, the channel
    // at +5, the packet length at +6 and the packet at +10. The first record therefore ends at 31
    // + 13 = 44, and resizing to 31 + 12 removes the last byte of its packet.
    const size_t firstRecord = 31;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"another file", [](auto& b) { b[0] = 'X'; }, "not a recording"},
        {"a newer version", [](auto& b) { b[8] = 2; }, "recording version 2, this build plays 1"},
        {"cut in the header", [](auto& b) { b.resize(12); }, "bad header"},
        {"cut before the end record", [&](auto& b) { b.resize(b.size() - 6); }, "truncated: no end record"},
        {"cut in a packet", [&](auto& b) { b.resize(firstRecord + 12); }, "truncated in a packet"},
        {"an unknown record", [&](auto& b) { b[firstRecord] = 7; }, "record kind 7"},
        {"a bad channel", [&](auto& b) { b[firstRecord + 5] = 2; }, "channel 2"},
        {"an empty packet", [&](auto& b) { b[firstRecord + 6] = 0; }, "a packet of 0 bytes"},
        {"time going back",
         [&](auto& b) {
             // The second record starts 13 bytes after the first. Its time goes from 40 to 0 and
             // the first one's from 0 to 50, so the times run backwards while both records stay
             // well formed.
             b[firstRecord + 13 + 1] = 0;
             b[firstRecord + 1] = 50;
         },
         "earlier than the one before"},
        {"a wrong count", [](auto& b) { b[b.size() - 5] = 3; }, "counts 3 packets, the file holds 2"},
        {"bytes after the end", [](auto& b) { b.push_back(0); }, "bytes after the end record"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        NetRecording read;
        // A marker the reader must leave alone: filling the result before the whole file has been
        // checked would overwrite it.
        read.scene = "untouched";
        std::string error;
        EXPECT_FALSE(ReadNetRecording(bytes, read, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(read.scene, "untouched") << c.what << ": nothing of it is taken";
    }
    std::string error;
    NetRecording read;
    // Nothing creates this path in the temporary directory, so the failure comes from opening the
    // file and not from its contents.
    EXPECT_FALSE(ReadNetRecordingFile((dir.Path() / "none").string(), read, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

}  // namespace
}  // namespace arena::testing
