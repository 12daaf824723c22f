/*
 * Pins down the rotation conventions of the quaternion type: angles are in degrees, each Euler
 * component turns about a set axis, and products act from right to left. The tests build a
 * rotation one way and compare it with another, by turning basis vectors or through ApproxEqual
 * and Angle. Many later tests use Euler as their yardstick, so when the axis convention test
 * fails, read that failure first. The tests share no mutable state and can run in any order.
 */
#include "engine/base/quaternion.h"
#include "tests/engine/base/printers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace arena {
namespace {

// Meant for vectors of about unit length, where float steps are near 1e-7. Checks on angles in
// degrees pass looser tolerances such as 1e-3.
constexpr float kTol = 1e-5f;

// The five cases fix the sign of each axis: positive yaw turns forward to right, positive pitch
// lowers the nose, and positive roll lifts the right side. Flipping one sign in Euler would break
// at least one of them.
TEST(Quaternion, EulerFollowsTheAxisConvention) {
    EXPECT_VEC3_NEAR(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), Vector3::Right(), kTol);
    EXPECT_VEC3_NEAR(Quaternion::Euler(-90, 0, 0) * Vector3::Forward(), Vector3::Up(), kTol);
    EXPECT_VEC3_NEAR(Quaternion::Euler(90, 0, 0) * Vector3::Forward(), Vector3::Down(), kTol);
    EXPECT_VEC3_NEAR(Quaternion::Euler(0, 0, 90) * Vector3::Right(), Vector3::Up(), kTol);
    EXPECT_VEC3_NEAR(Quaternion::Euler(0, -90, 0) * Vector3::Right(), Vector3::Forward(), kTol);
}

TEST(Quaternion, EulerAppliesRollThenPitchThenYaw) {
    const Quaternion yaw = Quaternion::Euler(0, 30, 0), pitch = Quaternion::Euler(40, 0, 0),
                     roll = Quaternion::Euler(0, 0, 50);
    const Quaternion all = Quaternion::Euler(40, 30, 50);
    // The rightmost factor acts first, so this product rolls, then pitches, then yaws. Three
    // different angles are used so that a swapped order cannot give the same rotation.
    EXPECT_TRUE(Quaternion::ApproxEqual(all, yaw * pitch * roll)) << ::testing::PrintToString(all);
    // Roll first means the nose direction does not depend on it.
    EXPECT_VEC3_NEAR(all * Vector3::Forward(), Quaternion::Euler(40, 30, 0) * Vector3::Forward(), kTol);
    EXPECT_TRUE(Quaternion::ApproxEqual(Quaternion::Euler(Vector3(40, 30, 50)), all));
}

TEST(Quaternion, EulerAnglesRoundTrip) {
    // Every combination over a grid, including the +-90 pitch where yaw and roll share an axis
    // and angles outside [0, 360).
    for (float x :
         {-180.f, -135.f, -90.f, -89.9f, -45.f, 0.f, 10.f, 60.f, 89.99f, 90.f, 90.01f, 270.f, 400.f}) {
        for (float y : {-170.f, -90.f, 0.f, 33.f, 90.f, 180.f, 359.f}) {
            for (float z : {-120.f, 0.f, 15.f, 90.f, 200.f}) {
                // Compares rotations and not the angle triples, because one rotation has several
                // triples. A pitch of 135, for example, equals a pitch of 45 with yaw and roll
                // each turned by 180.
                const Quaternion q = Quaternion::Euler(x, y, z);
                const Vector3 e = q.EulerAngles();
                for (float a : {e.x, e.y, e.z}) {
                    // The range is half-open: a full turn must be reported as 0, and small
                    // negative angles must wrap to just below 360.
                    EXPECT_GE(a, 0.0f);
                    EXPECT_LT(a, 360.0f);
                }
                EXPECT_LT(Quaternion::Angle(Quaternion::Euler(e), q), 0.01f) << x << " " << y << " " << z;
            }
        }
    }
}

TEST(Quaternion, EulerAnglesGivesTheOriginalAnglesInRange) {
    const Vector3 e = Quaternion::Euler(10, 20, 30).EulerAngles();
    EXPECT_VEC3_NEAR(e, Vector3(10, 20, 30), 1e-3f);
    // Negative angles come back with a full turn added: -10 becomes 350, -20 becomes 340 and -30
    // becomes 330.
    EXPECT_VEC3_NEAR(Quaternion::Euler(-10, -20, -30).EulerAngles(), Vector3(350, 340, 330), 1e-3f);
    EXPECT_EQ(Quaternion::Identity().EulerAngles(), Vector3::Zero());  // no -0 or 360
    // Straight down: the roll is folded into the yaw.
    EXPECT_VEC3_NEAR(Quaternion::Euler(90, 20, 0).EulerAngles(), Vector3(90, 20, 0), 1e-3f);
}

TEST(Quaternion, CompositionAppliesTheRightHandSideFirst) {
    const Quaternion yaw = Quaternion::Euler(0, 90, 0), pitch = Quaternion::Euler(-90, 0, 0);
    // Pitch up first, then yaw: still pointing up. Yaw first, then pitch about world X.
    EXPECT_VEC3_NEAR((yaw * pitch) * Vector3::Forward(), Vector3::Up(), kTol);
    // Yaw takes forward to right, and the pitch about X then leaves right where it is.
    EXPECT_VEC3_NEAR((pitch * yaw) * Vector3::Forward(), Vector3::Right(), kTol);
    // Yaw leaves up alone, then the pitch of -90 tips up over to back.
    EXPECT_VEC3_NEAR((pitch * yaw) * Vector3::Up(), Vector3::Back(), kTol);
    const Quaternion q = Quaternion::Euler(12, 34, 56);
    EXPECT_TRUE(Quaternion::ApproxEqual(q * q.Inverse(), Quaternion::Identity()));
    const Vector3 v(1, 2, 3);
    EXPECT_VEC3_NEAR(q.Inverse() * (q * v), v, 1e-5f);
    EXPECT_FLOAT_EQ((q * v).Magnitude(), v.Magnitude());
}

TEST(Quaternion, AngleAxisAndBack) {
    const Quaternion q = Quaternion::AngleAxis(90, {0, 2, 0});  // axis length does not matter
    EXPECT_TRUE(Quaternion::ApproxEqual(q, Quaternion::Euler(0, 90, 0)));
    float angle = 0;
    Vector3 axis;
    // A turn of -60 about right is the same as +60 about left. ToAngleAxis reports the form with
    // the positive angle, so the axis comes back flipped.
    Quaternion::AngleAxis(-60, Vector3::Right()).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 60, 1e-4f);
    EXPECT_VEC3_NEAR(axis, Vector3::Left(), kTol);
    // A zero axis has no direction to turn about, so the result is exactly the identity and not
    // NaN.
    EXPECT_EQ(Quaternion::AngleAxis(45, Vector3::Zero()), Quaternion::Identity());
}

TEST(Quaternion, LookRotationPointsForwardAndKeepsUp) {
    // None of these is exactly vertical, but the last is nearly so: its cross product with up has
    // a length of just 0.001, which strains the step that finds the sideways axis.
    const Vector3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {-3, 0.5f, 2}, {0, -1, 0.001f}};
    for (const Vector3& d : dirs) {
        const Quaternion q = Quaternion::LookRotation(d);
        EXPECT_VEC3_NEAR(q * Vector3::Forward(), d.Normalized(), 1e-5f);
        const Vector3 up = q * Vector3::Up();
        // The roll check below would also accept an upside-down result, so this line is needed to
        // rule that out.
        EXPECT_GE(up.y, 0.0f);                                                      // up stays on the up side
        EXPECT_NEAR(Vector3::Dot(up, Vector3::Cross(d, Vector3::Up())), 0, 1e-5f);  // no roll
    }
    EXPECT_TRUE(
        Quaternion::ApproxEqual(Quaternion::LookRotation(Vector3::Right()), Quaternion::Euler(0, 90, 0)));
    // A custom up: looking forward with the head to the right is a roll of -90.
    EXPECT_TRUE(Quaternion::ApproxEqual(Quaternion::LookRotation(Vector3::Forward(), Vector3::Right()),
                                        Quaternion::Euler(0, 0, -90)));
}

TEST(Quaternion, LookRotationDegenerateInputs) {
    EXPECT_EQ(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity());
    // Here forward is parallel to the default up, so their cross product is zero and gives no
    // sideways axis. The roll is left open; the test asks for finite components and the right
    // forward direction.
    for (const Vector3& d : {Vector3::Up(), Vector3::Down(), Vector3(0, 5, 0)}) {
        const Quaternion q = Quaternion::LookRotation(d);
        EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w));
        EXPECT_VEC3_NEAR(q * Vector3::Forward(), d.Normalized(), 1e-5f);
    }
    // A zero up vector must not spoil the forward direction either.
    const Quaternion q = Quaternion::LookRotation(Vector3::Right(), Vector3::Zero());
    EXPECT_VEC3_NEAR(q * Vector3::Forward(), Vector3::Right(), 1e-5f);
}

TEST(Quaternion, SlerpTakesTheShortPathAtConstantSpeed) {
    const Quaternion a = Quaternion::Identity(), b = Quaternion::Euler(0, 90, 0);
    EXPECT_TRUE(Quaternion::ApproxEqual(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
    // A quarter of the way tells constant speed from a normalized linear blend, which would give
    // about 21.6 degrees here. The halfway point cannot, since both methods give 45 there.
    EXPECT_TRUE(Quaternion::ApproxEqual(Quaternion::Slerp(a, b, 0.25f), Quaternion::Euler(0, 22.5f, 0)));
    EXPECT_TRUE(Quaternion::ApproxEqual(Quaternion::Slerp(a, b, 2), b));  // t clamped
    EXPECT_TRUE(Quaternion::ApproxEqual(Quaternion::SlerpUnclamped(a, b, 2), Quaternion::Euler(0, 180, 0)));
    // 350 degrees one way is 10 the other: halfway is 5 back, not 175.
    const Quaternion far = Quaternion::Euler(0, 350, 0);
    EXPECT_TRUE(Quaternion::ApproxEqual(Quaternion::Slerp(a, far, 0.5f), Quaternion::Euler(0, -5, 0)));
    // The sign of a quaternion does not choose the path.
    const Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    EXPECT_TRUE(Quaternion::ApproxEqual(Quaternion::Slerp(a, negB, 0.5f), Quaternion::Euler(0, 45, 0)));
    // Nearly equal inputs stay finite.
    const Quaternion near = Quaternion::Euler(0, 0.001f, 0);
    // The usual slerp formula divides by the sine of the angle between the inputs, which is almost
    // zero here.
    EXPECT_TRUE(
        Quaternion::ApproxEqual(Quaternion::Slerp(a, near, 0.5f), Quaternion::Euler(0, 0.0005f, 0), 1e-3f));
}

TEST(Quaternion, RotateTowardsStepsWithoutOvershoot) {
    const Quaternion from = Quaternion::Identity(), to = Quaternion::Euler(0, 90, 0);
    // The third argument is the largest step in degrees. Angles of 30 from the start and 60 to the
    // target add up to the full 90, so the step lies on the direct arc.
    const Quaternion step = Quaternion::RotateTowards(from, to, 30);
    EXPECT_NEAR(Quaternion::Angle(from, step), 30, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(step, to), 60, 1e-3f);
    EXPECT_TRUE(Quaternion::ApproxEqual(Quaternion::RotateTowards(from, to, 500), to));
}

TEST(Quaternion, AngleAndEquality) {
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), Quaternion::Euler(0, 0, 120)), 120, 1e-3f);
    // Angle measures the shorter way round, so a yaw of 270 counts as 90.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), Quaternion::Euler(0, 270, 0)), 90, 1e-3f);
    // The cosine of half this angle differs from 1 by about 4e-9, less than a float can hold. An
    // arccosine of a float dot product would therefore return 0 and miss the tolerance.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 0.01f, 0), Quaternion::Identity()), 0.01f, 1e-4f);
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(q, (Quaternion{-q.x, -q.y, -q.z, -q.w}));  // same rotation
    EXPECT_NE(q, Quaternion::Euler(10, 21, 30));
    EXPECT_EQ(Quaternion(0, 0, 0, 2).Normalized(), Quaternion::Identity());
    // A zero quaternion has no length to divide by, so Normalized falls back to the identity.
    EXPECT_EQ(Quaternion(0, 0, 0, 0).Normalized(), Quaternion::Identity());
    EXPECT_FLOAT_EQ(Quaternion::Dot(Quaternion::Identity(), Quaternion::Identity()), 1);
}

}  // namespace
}  // namespace arena
