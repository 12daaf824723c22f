/*
 * Pins down the edge cases of the scalar helpers, the vectors, Color and Rect: saturation,
 * rounding ties, clamped factors, zero-length input and edges that touch. Exact comparisons stand
 * beside ones with a tolerance, so a change in how a result is computed can fail a test even when
 * the formula is equivalent. The vector expectations also fix the axes as X right, Y up and Z
 * forward.
 */
#include "engine/base/color.h"
#include "engine/base/math_util.h"
#include "engine/base/rect.h"
#include "engine/base/vector.h"
#include "tests/engine/base/printers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace arena {
namespace {

TEST(MathUtil, CeilToIntRoundsUpAndSaturates) {
    struct Case {
        float value;
        int expected;
    };
    // Converting a float outside int's range is undefined in C++, so such values must be caught
    // before the cast, and NaN gives 0. The value 2147483520 is the largest float below 2^31 and
    // has to come through unchanged instead of saturating.
    const Case cases[] = {
        {10.0f, 10},
        {10.0001f, 11},
        {-0.5f, 0},
        {-1.5f, -1},
        {0.0f, 0},
        {-0.0f, 0},
        {1e-30f, 1},
        {3e9f, INT_MAX},
        {-3e9f, INT_MIN},
        {math::kInfinity, INT_MAX},
        {NAN, 0},
        {2147483520.0f, 2147483520},
        {-2147483648.0f, INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(math::CeilToInt(c.value), c.expected) << c.value;
}

TEST(MathUtil, FloorAndRoundToInt) {
    // A plain cast would truncate towards zero and give 0 here.
    EXPECT_EQ(math::FloorToInt(-0.5f), -1);
    EXPECT_EQ(math::FloorToInt(2.9999f), 2);
    EXPECT_EQ(math::FloorToInt(-3e9f), INT_MIN);
    // Halves go to the even neighbour.
    struct Case {
        float value;
        int expected;
    };
    // 8388609 is 2^23 + 1, where neighbouring floats are 1 apart. Rounding by adding 0.5 and
    // taking the floor would give 8388610, since the sum itself rounds to the even neighbour.
    const Case cases[] = {
        {0.5f, 0},    {1.5f, 2},    {2.5f, 2}, {-0.5f, 0},       {-1.5f, -2},          {-2.5f, -2},
        {2.4999f, 2}, {2.5001f, 3}, {3.5f, 4}, {1e10f, INT_MAX}, {8388609.0f, 8388609}};
    for (const Case& c : cases) EXPECT_EQ(math::RoundToInt(c.value), c.expected) << c.value;
}

TEST(MathUtil, AnglesWrapTheShortWay) {
    EXPECT_FLOAT_EQ(math::DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(math::DeltaAngle(10, 350), -20);
    // A half turn comes out as +180, not -180, and 540 wraps to the same value.
    EXPECT_FLOAT_EQ(math::DeltaAngle(0, 180), 180);
    EXPECT_FLOAT_EQ(math::DeltaAngle(0, 540), 180);
    // The result is not wrapped back: 350 plus half of the 20 degree difference is 360, not 0.
    EXPECT_FLOAT_EQ(math::LerpAngle(350, 10, 0.5f), 360);
    EXPECT_FLOAT_EQ(math::LerpAngle(0, 90, 2), 90);  // t clamped
    // The result stays in the range from 0 up to the length, where std::fmod would return -1.
    EXPECT_FLOAT_EQ(math::Repeat(-1, 360), 359);
    EXPECT_FLOAT_EQ(math::Repeat(725, 360), 5);
    // The value climbs to 2 and then comes back down, so 3 is one step into the return.
    EXPECT_FLOAT_EQ(math::PingPong(3, 2), 1);
}

TEST(MathUtil, InterpolationAndSteps) {
    EXPECT_FLOAT_EQ(math::Lerp(0, 10, 1.5f), 10);
    EXPECT_FLOAT_EQ(math::Lerp(0, 10, -1), 0);
    EXPECT_FLOAT_EQ(math::LerpUnclamped(0, 10, 1.5f), 15);
    EXPECT_FLOAT_EQ(math::InverseLerp(10, 20, 15), 0.5f);
    EXPECT_FLOAT_EQ(math::InverseLerp(10, 20, 30), 1);
    // Equal ends would divide by zero; the answer is 0 instead.
    EXPECT_FLOAT_EQ(math::InverseLerp(5, 5, 7), 0);
    EXPECT_FLOAT_EQ(math::MoveTowards(0, 10, 3), 3);
    // The step is a distance without sign; the direction comes from the target.
    EXPECT_FLOAT_EQ(math::MoveTowards(0, -10, 3), -3);
    EXPECT_FLOAT_EQ(math::MoveTowards(9, 10, 3), 10);
    EXPECT_EQ(math::Clamp(5, 0, 3), 3);
    EXPECT_FLOAT_EQ(math::Clamp(0.5f, 0, 1), 0.5f);  // int bounds, float value
    // Zero counts as positive, so the result can be used as a factor without wiping out the
    // product.
    EXPECT_EQ(math::Sign(0), 1);
    EXPECT_EQ(math::Sign(-2), -1);
}

TEST(MathUtil, ApproximatelyIsRelative) {
    EXPECT_TRUE(math::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_TRUE(math::Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(math::Approximately(1.0f, 1.001f));
    // About the same gap passes next to 1 but fails next to 0, because the tolerance shrinks with
    // the values. Comparing with zero needs a fixed tolerance instead.
    EXPECT_FALSE(math::Approximately(0.0f, 1e-7f));
}

// The static_asserts also require Cross, the axis constants and the comparison to stay constexpr,
// or the test no longer builds.
TEST(Vector3, CrossFollowsTheAxisConvention) {
    static_assert(Vector3::Cross(Vector3::Right(), Vector3::Up()) == Vector3::Forward());
    static_assert(Vector3::Cross(Vector3::Up(), Vector3::Forward()) == Vector3::Right());
    static_assert(Vector3::Cross(Vector3::Forward(), Vector3::Up()) == Vector3::Left());
    EXPECT_EQ(Vector3::Cross({1, 2, 3}, {4, 5, 6}), Vector3(-3, 6, -3));
}

TEST(Vector3, LengthsAndNormalising) {
    EXPECT_FLOAT_EQ(Vector3(3, 4, 12).Magnitude(), 13);
    EXPECT_FLOAT_EQ(Vector3(3, 4, 12).SqrMagnitude(), 169);
    EXPECT_VEC3_NEAR(Vector3(0, 0, 5).Normalized(), Vector3::Forward(), 1e-6f);
    EXPECT_EQ(Vector3::Zero().Normalized(), Vector3::Zero());
    // Vectors this short count as zero, so callers get a zero vector back and not a unit one.
    EXPECT_EQ(Vector3(1e-7f, 0, 0).Normalized(), Vector3::Zero());
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {1, 4, 5}), 5);
    EXPECT_EQ(Vector3::ClampMagnitude({0, 10, 0}, 2), Vector3(0, 2, 0));
    EXPECT_EQ(Vector3::ClampMagnitude({0, 1, 0}, 2), Vector3(0, 1, 0));
}

TEST(Vector3, AnglesAndProjections) {
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::Forward(), Vector3::Right()), 90);
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::Forward(), Vector3::Back()), 180);
    EXPECT_FLOAT_EQ(Vector3::Angle({1, 1, 0}, {1, 1, 0}), 0);  // no NaN from acos(1.0000001)
    // A zero vector has no direction, and the angle is defined as 0 instead of NaN.
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::Zero(), Vector3::Up()), 0);
    // The sign follows the cross product against the axis: Forward x Right is Up, which agrees
    // with the axis, while Forward x Left points down and gives -90.
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::Forward(), Vector3::Right(), Vector3::Up()), 90);
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::Forward(), Vector3::Left(), Vector3::Up()), -90);
    EXPECT_EQ(Vector3::Project({3, 4, 5}, {0, 2, 0}), Vector3(0, 4, 0));
    EXPECT_EQ(Vector3::Project({3, 4, 5}, Vector3::Zero()), Vector3::Zero());
    EXPECT_EQ(Vector3::ProjectOnPlane({3, 4, 5}, Vector3::Up()), Vector3(3, 0, 5));
    // The dot product with the normal is -1, so twice the normal is added: -1 + 2 = 1 in y.
    EXPECT_EQ(Vector3::Reflect({1, -1, 0}, Vector3::Up()), Vector3(1, 1, 0));
}

TEST(Vector3, LerpAndMoveTowards) {
    EXPECT_EQ(Vector3::Lerp({0, 0, 0}, {10, 20, 30}, 0.5f), Vector3(5, 10, 15));
    EXPECT_EQ(Vector3::Lerp({0, 0, 0}, {10, 20, 30}, 2), Vector3(10, 20, 30));
    EXPECT_EQ(Vector3::LerpUnclamped({0, 0, 0}, {10, 20, 30}, 2), Vector3(20, 40, 60));
    EXPECT_VEC3_NEAR(Vector3::MoveTowards({0, 0, 0}, {0, 0, 10}, 4), Vector3(0, 0, 4), 1e-6f);
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 0, 10}, 40), Vector3(0, 0, 10));
    // Start and target coincide, so there is no direction to normalise and the point must stay
    // put.
    EXPECT_EQ(Vector3::MoveTowards({1, 2, 3}, {1, 2, 3}, 1), Vector3(1, 2, 3));
    EXPECT_EQ(Vector3::Scale({1, 2, 3}, {2, 3, 4}), Vector3(2, 6, 12));
}

// Direction and length are blended separately. Halfway from length 2 to length 4 the result is 3
// long and 45 degrees round, hence 3 * h on both axes; a third of a quarter turn is 30 degrees,
// giving 0.5 and the root of 0.75.
TEST(Vector3, SlerpTurnsAlongTheArcAndChangesLengthLinearly) {
    const float h = std::sqrt(0.5f);
    struct Case {
        const char* what;
        Vector3 a, b;
        float t;
        Vector3 expected;
    };
    // The last row has an angle of about 0.0004 radians, where dividing by its sine is delicate,
    // yet t = 1 must still land on the end.
    const Case cases[] = {
        {"quarter turn, same length", {0, 0, 10}, {10, 0, 0}, 0.5f, {10 * h, 0, 10 * h}},
        {"quarter turn, length 2 to 4", {0, 0, 2}, {0, 4, 0}, 0.5f, {0, 3 * h, 3 * h}},
        {"a third of the way", {0, 0, 1}, {0, 1, 0}, 1.0f / 3, {0, 0.5f, std::sqrt(0.75f)}},
        {"same direction", {0, 1, 0}, {0, 5, 0}, 0.25f, {0, 2, 0}},
        {"from the origin", {0, 0, 0}, {4, 0, 0}, 0.25f, {1, 0, 0}},
        {"to the origin", {0, 0, 4}, {0, 0, 0}, 0.25f, {0, 0, 3}},
        {"t below 0 is the start", {0, 0, 2}, {3, 0, 0}, -1, {0, 0, 2}},
        {"t above 1 is the end", {0, 0, 2}, {3, 0, 0}, 7, {3, 0, 0}},
        {"end reached at t 1", {3, -1, 2}, {-2, 5, 0.5f}, 1, {-2, 5, 0.5f}},
        {"a hair apart, end reached", {0, 0, 10}, {0, 0.004f, 10}, 1, {0, 0.004f, 10}},
    };
    for (const Case& c : cases) {
        const Vector3 v = Vector3::Slerp(c.a, c.b, c.t);
        EXPECT_VEC3_NEAR(v, c.expected, 1e-4f) << c.what;
    }
    // Opposite directions still turn along some great arc instead of passing through the origin.
    const Vector3 half = Vector3::Slerp({0, 0, 2}, {0, 0, -4}, 0.5f);
    EXPECT_NEAR(half.Magnitude(), 3, 1e-4f);
    // Only z is checked, because any direction perpendicular to the start is a valid halfway point
    // between opposites.
    EXPECT_NEAR(half.z, 0, 1e-4f);
}

TEST(Vector2, SharesTheVectorRulesAndConverts) {
    EXPECT_FLOAT_EQ(Vector2(3, 4).Magnitude(), 5);
    EXPECT_EQ(Vector2::Zero().Normalized(), Vector2::Zero());
    EXPECT_FLOAT_EQ(Vector2::Angle(Vector2::Up(), Vector2::Right()), 90);
    EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::Right(), Vector2::Up()), 90);
    EXPECT_EQ(Vector2::Perpendicular(Vector2::Right()), Vector2::Up());
    // The 2D y becomes the 3D z, with height 0; XZ is the reverse and drops the height.
    EXPECT_EQ(Vector2(1, 2).ToXZ(), Vector3(1, 0, 2));
    EXPECT_EQ(Vector3(1, 2, 3).XZ(), Vector2(1, 3));
    EXPECT_EQ(Vector3(Vector2(1, 2), 3), Vector3(1, 2, 3));
    EXPECT_EQ(2.0f * Vector2(1, 2) - Vector2(1, 1), Vector2(1, 3));
}

TEST(Color, LerpClampsAndKeepsAlpha) {
    EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 0.5f), Color(0.5f, 0.5f, 0.5f, 1));
    // The factor 3 is clamped to 1, and alpha is blended along with the colour channels.
    EXPECT_EQ(Color::Lerp(Color::Clear(), Color::Red(), 3), Color::Red());
    EXPECT_EQ(Color::Red().WithAlpha(0.25f), Color(1, 0, 0, 0.25f));
    EXPECT_NE(Color::Gray(), Color::White());
    EXPECT_EQ(Color::FromBytes(255, 0, 255), Color::Magenta());
}

TEST(Rect, ContainsIsHalfOpenAndOverlapsExcludesTouching) {
    const Rect r(10, 20, 100, 50);
    EXPECT_EQ(r.XMax(), 110);
    EXPECT_EQ(r.YMax(), 70);
    EXPECT_EQ(r.Center(), Vector2(60, 45));
    EXPECT_EQ(r.Size(), Vector2(100, 50));
    // The minimum edges belong to the rectangle and the maximum edges, 110 and 70, do not, so a
    // point on the border of two adjoining rectangles lies in just one.
    EXPECT_TRUE(r.Contains({10, 20}));
    EXPECT_TRUE(r.Contains({109.9f, 69.9f}));
    EXPECT_FALSE(r.Contains({110, 30}));
    EXPECT_FALSE(r.Contains({50, 70}));
    EXPECT_TRUE(r.Overlaps(Rect(100, 60, 50, 50)));
    EXPECT_FALSE(r.Overlaps(Rect(110, 20, 10, 10)));  // shares only an edge
    // The arguments are two corners, while the constructor takes a size: 4 - 1 = 3 wide and 6 - 2
    // = 4 high.
    EXPECT_EQ(Rect::MinMaxRect(1, 2, 4, 6), Rect(1, 2, 3, 4));
    Rect moved = r;
    moved.SetCenter({0, 0});
    // Moving the centre keeps the size, so the corner lands at minus half of 100 and of 50.
    EXPECT_EQ(moved, Rect(-50, -25, 100, 50));
}

}  // namespace
}  // namespace arena
