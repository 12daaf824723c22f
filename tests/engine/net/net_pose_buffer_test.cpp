// How a client picks the pose of a remote object for a moment, and how it reads the server's clock.

#include <gtest/gtest.h>

#include "engine/net/net_pose_buffer.h"
#include "engine/net/net_server_clock.h"

namespace arena {
namespace {

TEST(NetPoseBuffer, InterpolatesHoldsAndRunsOnOnlyBriefly) {
    NetPoseBuffer buffer;
    ASSERT_TRUE(buffer.Add({1.0, {0, 0, 0}, Quaternion::Identity(), {}}, 0.1));
    ASSERT_TRUE(buffer.Add({1.1, {1, 0, 0}, Quaternion::Identity(), {10, 0, 0}}, 0.1));
    EXPECT_FALSE(buffer.Add({1.05, {9, 9, 9}, Quaternion::Identity(), {}}, 0.1)) << "older than the newest";
    struct Case {
        double time;
        float x;
    } cases[] = {
        {0.5, 0},     // before the first: held
        {1.0, 0},     //
        {1.025, 0.25f},  // between: interpolated
        {1.1, 1},     //
        {1.15, 1.5f},  // past the newest: along its velocity...
        {1.3, 3},     // ... for at most 0.2 s
        {5.0, 3},     //
    };
    for (const Case& c : cases) EXPECT_NEAR(buffer.Sample(c.time, 0.2).position.x, c.x, 1e-4) << c.time;
    EXPECT_NEAR(Quaternion::Angle(buffer.Sample(1.05, 0.2).rotation, Quaternion::Identity()), 0, 1e-3);

    // After resting, the first moving pose does not stretch over the whole rest.
    ASSERT_TRUE(buffer.Add({3.1, {5, 0, 0}, Quaternion::Identity(), {}}, 0.1));
    EXPECT_NEAR(buffer.Sample(2.5, 0.2).position.x, 1, 1e-4);
    EXPECT_NEAR(buffer.Sample(3.05, 0.2).position.x, 3, 1e-4);

    buffer.DropBefore(3.05);
    EXPECT_EQ(buffer.Size(), 2u) << "keeps the pose before the time and those after";
    EXPECT_NEAR(buffer.Sample(3.05, 0.2).position.x, 3, 1e-4);
}

TEST(NetPoseBuffer, SnapDropsWhatCameBeforeItAndKeepsWhatCameAfter) {
    NetPoseBuffer buffer;
    ASSERT_TRUE(buffer.Add({1.0, {0, 0, 0}, Quaternion::Identity(), {}}, 0.1));
    ASSERT_TRUE(buffer.Add({1.1, {1, 0, 0}, Quaternion::Identity(), {}}, 0.1));
    buffer.Snap({1.1, {30, 0, 0}, Quaternion::Identity(), {}});  // same stamp as the last pose
    EXPECT_EQ(buffer.Size(), 1u);
    EXPECT_NEAR(buffer.Sample(1.05, 0.2).position.x, 30, 1e-4) << "shown at once, not slid to";
    EXPECT_FALSE(buffer.Add({1.1, {1, 0, 0}, Quaternion::Identity(), {}}, 0.1)) << "a late pose from before";

    // A snap on the reliable channel can arrive after newer poses from the new place.
    ASSERT_TRUE(buffer.Add({1.3, {31, 0, 0}, Quaternion::Identity(), {}}, 0.1));
    buffer.Snap({1.2, {30, 0, 0}, Quaternion::Identity(), {}});
    EXPECT_EQ(buffer.Size(), 2u);
    EXPECT_NEAR(buffer.Sample(1.25, 0.2).position.x, 30.5f, 1e-4);
}

TEST(NetServerClock, FollowsTheServerAcrossTheStampWrapAndIgnoresOneLatePacket) {
    NetServerClock clock;
    EXPECT_DOUBLE_EQ(clock.Estimate(2.0), 2.0) << "no stamp yet";
    const uint32_t nearWrap = 0xFFFFFF00u;
    clock.Observe(nearWrap, 10.0);
    EXPECT_NEAR(clock.Estimate(10.0), nearWrap / 1000.0, 1e-6);
    clock.Observe(nearWrap + 512, 10.512);  // wrapped to 256
    EXPECT_NEAR(clock.Unwrap(256), nearWrap / 1000.0 + 0.512, 1e-6);
    EXPECT_NEAR(clock.Estimate(11.0), nearWrap / 1000.0 + 1.0, 1e-6);
    clock.Observe(nearWrap + 612, 10.812);  // 0.2 s late
    EXPECT_NEAR(clock.Estimate(11.0), nearWrap / 1000.0 + 1.0, 0.03);
    clock.Observe(5000, 20.0);  // another server: far off, so the estimate jumps
    EXPECT_NEAR(clock.Estimate(20.0), clock.Unwrap(5000), 1e-6);
}

}  // namespace
}  // namespace arena
