/*
 * Pins the byte layout of the match messages, so that a change to a field's order, width or
 * packing fails here. Body gives the bytes a message writes, and RoundTrip reads them back and
 * expects nothing left over. The tests compare exact bytes where the layout matters, feed broken
 * score tables to the reader, and hold BodySize to the length really written.
 */
#include <gtest/gtest.h>

#include <vector>

#include "src/match/op_msgs.h"

namespace arena {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the bytes out because the writer is local and ends with this function.
Bytes Body(const NetMessage& m) {
    NetWriter w;
    m.Serialize(w);
    auto b = w.Bytes();
    return Bytes(b.begin(), b.end());
}

template <typename T>
T RoundTrip(const T& m) {
    Bytes bytes = Body(m);
    NetReader r(bytes);
    T out;
    EXPECT_TRUE(out.Deserialize(r));
    // Catches a Deserialize that reads fewer fields than Serialize wrote.
    EXPECT_EQ(r.Remaining(), 0u);
    return out;
}

TEST(OpMsgTest, IdsAreFixed) {
    EXPECT_EQ(OpMsgSendScores().OpId(), 10001);
    EXPECT_EQ(OpMsgGameRule().OpId(), 10002);
    EXPECT_EQ(OpMsgMatchStatus().OpId(), 10003);
    EXPECT_EQ(OpMsgKillNotify().OpId(), 10004);
    EXPECT_EQ(OpMsgServerNotice().OpId(), 10005);
    EXPECT_EQ(OpMsgCharacterAttack().OpId(), 11001);
}

TEST(OpMsgTest, ScoreTableBytes) {
    OpMsgSendScores empty;
    EXPECT_EQ(Body(empty), (Bytes{0x00, 0x00}));
    EXPECT_TRUE(RoundTrip(empty).scores.empty());

    OpMsgSendScores m;
    m.scores.push_back({7, "Al", -1, 3, 0, 250});
    // netid 7, "Al", score -1 as the packed u32 of 0xFFFFFFFF, kills 3, assists 0, deaths 250.
    Bytes expected{0x01, 0x00, 0x07, 0x02, 'A', 'l', 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0xF1, 0x0A};
    EXPECT_EQ(Body(m), expected);
    auto back = RoundTrip(m);
    ASSERT_EQ(back.scores.size(), 1u);
    EXPECT_EQ(back.scores[0], m.scores[0]);
    EXPECT_EQ(back.scores[0].score, -1);
}

TEST(OpMsgTest, TruncatedOrOverlongScoreArraysAreRejected) {
    // In turn: half of the two-byte count; a count of 2 followed by one complete row (netid 7,
    // empty name, four zero counters); and a count of 65535 with a single byte behind it.
    for (Bytes bytes : {Bytes{0x01}, Bytes{0x02, 0x00, 0x07, 0x00, 0, 0, 0, 0}, Bytes{0xFF, 0xFF, 0x00}}) {
        NetReader r(bytes);
        OpMsgSendScores m;
        EXPECT_FALSE(m.Deserialize(r));
    }
}

TEST(OpMsgTest, OtherMessagesRoundTripInFieldOrder) {
    OpMsgMatchStatus status;
    status.remainsMatchTime = 1.5f;
    status.isMatchEnded = true;
    // 1.5f is 0x3FC00000, written low byte first, and the flag follows as one byte.
    EXPECT_EQ(Body(status), (Bytes{0x00, 0x00, 0xC0, 0x3F, 0x01}));

    OpMsgGameRule rule;
    rule.gameRuleName = "Deathmatch";
    EXPECT_EQ(RoundTrip(rule).gameRuleName, "Deathmatch");

    OpMsgKillNotify kill;
    kill.killerName = "A";
    kill.victimName = "B";
    // Each string is its length and then its characters, so the unset weapon id is a lone 0x00.
    EXPECT_EQ(Body(kill), (Bytes{0x01, 'A', 0x01, 'B', 0x00}));
    EXPECT_EQ(RoundTrip(kill).weaponId, "");

    OpMsgServerNotice notice;
    notice.text = "hi";
    EXPECT_EQ(Body(notice), (Bytes{0x02, 'h', 'i'}));
    EXPECT_EQ(RoundTrip(notice).text, "hi");

    OpMsgCharacterAttack attack;
    attack.weaponId = "Rifle";
    attack.isLeftHandWeapon = true;
    attack.position = {1, 2, 3};
    attack.direction = {0, 0, 1};
    attack.attackerNetId = 300;
    attack.addRotationX = -5;
    attack.addRotationY = 12.5f;
    auto a = RoundTrip(attack);
    EXPECT_EQ(a.weaponId, "Rifle");
    EXPECT_TRUE(a.isLeftHandWeapon);
    EXPECT_EQ(a.position, (Vector3{1, 2, 3}));
    EXPECT_EQ(a.direction, (Vector3{0, 0, 1}));
    EXPECT_EQ(a.attackerNetId, 300u);
    EXPECT_EQ(a.addRotationX, -5);
    EXPECT_EQ(a.addRotationY, 12.5f);
    // In order: length and text of "Rifle", the hand flag, two vectors of three floats, 300 packed
    // into two bytes, and the two rotations, 41 bytes in all.
    EXPECT_EQ(Body(attack).size(), 1u + 5 + 1 + 12 + 12 + 2 + 4 + 4);
}

// The values are picked to need more than one byte when packed (300, 241, 70000, -1), and the
// killer's name is too long for a one-byte length; a size that assumed one byte for each would be
// wrong.
TEST(OpMsgTest, MeasuredSizeIsTheWrittenBody) {
    OpMsgSendScores scores;
    scores.scores.push_back({300, "Bo", -1, 241, 0, 70000});
    OpMsgKillNotify kill;
    kill.killerName = std::string(300, 'k');
    OpMsgCharacterAttack attack;
    attack.attackerNetId = 0xFFFFFFFF;
    OpMsgMatchStatus status;
    const std::vector<std::pair<const char*, size_t>> measured = {
        {"scores", scores.BodySize()},
        {"kill", kill.BodySize()},
        {"attack", attack.BodySize()},
        {"status", status.BodySize()},
        {"empty scores", OpMsgSendScores{}.BodySize()}};
    // Must keep the order of the list above, since the loop pairs the two by index.
    const std::vector<size_t> written = {Body(scores).size(), Body(kill).size(), Body(attack).size(),
                                         Body(status).size(), Body(OpMsgSendScores{}).size()};
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(measured[i].second, written[i]) << measured[i].first;
}

}  // namespace
}  // namespace arena
