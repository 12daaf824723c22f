/*
 * Walks ReconnectSeats through its cycle for characters spawned on a recording server. Issue gives
 * a connection's character a token, Hold starts that character's wait up to a deadline, and
 * Reclaim trades the token for the character while the wait lasts. TakeExpired then hands over
 * those whose deadline has passed. Times are plain numbers passed in by the tests, so no clock
 * runs.
 */
#include "src/match/reconnect_seats.h"

#include <gtest/gtest.h>

#include "tests/src/match/match_fixture.h"

namespace arena::testing {
namespace {

using ReconnectSeatsTest = MatchTest;

TEST_F(ReconnectSeatsTest, ATokenGivesBackOnlyItsOwnWaitingCharacterOnceWithinItsTime) {
    RecordingManager* server = StartServer();
    TestScoredCharacter* alice = SpawnCharacter(*server, "alice");
    TestScoredCharacter* bob = SpawnCharacter(*server, "bob");
    ReconnectSeats seats;
    const std::string aliceToken = seats.Issue(1, *alice);
    const std::string bobToken = seats.Issue(2, *bob);
    EXPECT_EQ(aliceToken.size(), 32u);
    EXPECT_NE(aliceToken, bobToken);
    EXPECT_EQ(seats.Reclaim(aliceToken, 0), nullptr) << "a seated character is played: nothing to take back";

    ASSERT_TRUE(seats.Hold(1, 10));
    ASSERT_TRUE(seats.Hold(2, 5));
    EXPECT_FALSE(seats.Hold(3, 10)) << "a connection without a seat";
    EXPECT_TRUE(seats.IsWaiting(*alice));
    // Differs from the real token in its last character only: a final '0' becomes '1', and
    // anything else becomes '0'.
    std::string near = aliceToken;
    near.back() = near.back() == '0' ? '1' : '0';
    for (const std::string& wrong : {std::string(), std::string("alice"), near, aliceToken + "0"})
        EXPECT_EQ(seats.Reclaim(wrong, 1), nullptr) << "'" << wrong << "'";
    EXPECT_EQ(seats.Reclaim(bobToken, 6), nullptr) << "bob's wait ran out";
    // 9 is still before alice's deadline of 10, and the wrong tokens tried above must not have
    // ended her wait.
    EXPECT_EQ(seats.Reclaim(aliceToken, 9), alice);
    EXPECT_EQ(seats.Reclaim(aliceToken, 9), nullptr) << "a token works once";
    EXPECT_FALSE(seats.IsWaiting(*alice));

    // Bob's refused Reclaim must leave him in the table, or nobody would hand him over here.
    const std::vector<Ref<BaseNetworkGameCharacter>> expired = seats.TakeExpired(6);
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_EQ(expired[0].Get(), bob);
    EXPECT_EQ(seats.WaitingCount(), 0u);
}

TEST_F(ReconnectSeatsTest, ANewTokenForAConnectionReplacesItsOldOne) {
    RecordingManager* server = StartServer();
    TestScoredCharacter* alice = SpawnCharacter(*server, "alice");
    ReconnectSeats seats;
    const std::string first = seats.Issue(1, *alice);
    const std::string second = seats.Issue(1, *alice);
    ASSERT_TRUE(seats.Hold(1, 10));
    EXPECT_EQ(seats.Reclaim(first, 1), nullptr);
    EXPECT_EQ(seats.Reclaim(second, 1), alice);
}

}  // namespace
}  // namespace arena::testing
