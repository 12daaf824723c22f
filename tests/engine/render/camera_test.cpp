/*
 * Checks the camera's mapping between world, screen, viewport and clip space, plus the ray type
 * that picking builds on. Make turns a CameraSetup into a live Camera in the test world, and the
 * shared setups cover a straight view, a turned one, a top-down map, a half-screen view and an
 * orthographic one. Fixed pixel answers come first, then round trips and renderer matrices that
 * must agree with those same projections. The pixel numbers hold only for the 200 x 100 screen the
 * fixture sets, or for a setup's own square target.
 */
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/render_texture.h"
#include "engine/render/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "tests/support/engine_test.h"

namespace arena::testing {
namespace {

// Applies to pixels, world units and 0..1 viewport fractions alike, so it is far stricter for
// pixels than for fractions.
constexpr float kTol = 1e-3f;

struct CameraSetup {
    std::string name;
    bool orthographic;
    // Full vertical angle in degrees for a perspective camera, half the visible height in world
    // units for an orthographic one; Make picks the field to fill from the orthographic flag.
    float fovOrSize;
    Vector3 position;
    Vector3 euler;
    int targetSize;  ///< square render target of this size; 0: the 200 x 100 screen
    // Fractions of the target, origin at the bottom left. Setups that leave it out get the whole
    // target.
    Rect rect{0, 0, 1, 1};
};

class CameraTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Cameras without a target texture take their 2:1 aspect from this size, so changing it
        // invalidates the expected pixels below.
        Screen::SetSize(200, 100);
    }
    // Adds a new object on each call and leaves earlier cameras in the world; the tests call the
    // returned camera directly, so the others do not disturb the results. The pointer is borrowed
    // and is not deleted here.
    Camera* Make(const CameraSetup& s) {
        SceneObject* o = SceneObject::Create(s.name);
        o->GetTransform().SetPositionAndRotation(s.position, Quaternion::Euler(s.euler));
        auto* c = o->AddComponent<Camera>();
        c->orthographic = s.orthographic;
        (s.orthographic ? c->orthographicSize : c->fieldOfView) = s.fovOrSize;
        c->rect = s.rect;
        // With a target, pixel coordinates run over the texture: kMapAbove answers in 0..512 and
        // ignores the screen size.
        if (s.targetSize > 0)
            c->SetTargetTexture(std::make_shared<RenderTexture>(s.targetSize, s.targetSize));
        return c;
    }
};

const CameraSetup kAhead{"ahead", false, 90, {0, 0, 0}, {0, 0, 0}, 0};
const CameraSetup kTurnedRight{"turned right", false, 90, {0, 0, 0}, {0, 90, 0}, 0};
// A pitch of +90 degrees looks straight down, so depth is 10 minus the point's height: a point at
// y = 3 is 7 away.
const CameraSetup kMapAbove{"map above", true, 5, {0, 10, 0}, {90, 0, 0}, 512};
// Covers pixels 100 to 200 across and 0 to 100 up. Its aspect is therefore 1, not the screen's 2.
const CameraSetup kRightHalf{"right half", false, 90, {0, 0, 0}, {0, 0, 0}, 0, {0.5f, 0, 0.5f, 1}};
const CameraSetup kOrthoAhead{"ortho ahead", true, 10, {1, 2, -5}, {0, 0, 0}, 0};

TEST_F(CameraTest, WorldToScreenProjectsPerspectiveAndOrthographicViews) {
    struct Case {
        // A reference to one of the setups above, which outlive the case table.
        const CameraSetup& camera;
        Vector3 world;
        Vector3 screen;  // pixels, z = depth in front of the camera
    };
    // A 90-degree field of view on the 2:1 screen sees +-2 units across and +-1 up at depth 1.
    const std::vector<Case> cases = {
        {kAhead, {0, 0, 10}, {100, 50, 10}},
        {kAhead, {10, 5, 10}, {150, 75, 10}},
        {kAhead, {-20, -10, 10}, {0, 0, 10}},
        {kAhead, {0, 0, -4}, {100, 50, -4}},  // behind: negative depth
        {kTurnedRight, {10, 0, 0}, {100, 50, 10}},
        {kTurnedRight, {10, 0, -10}, {150, 50, 10}},  // looking along +X, -Z is to the right
        // Looking down from above, +Z is up on the picture and +X right; size 5 spans +-5.
        {kMapAbove, {5, 0, 5}, {512, 512, 10}},
        {kMapAbove, {0, 0, -2.5f}, {256, 128, 10}},
        {kMapAbove, {-5, 3, 0}, {0, 256, 7}},
        // The right half of the screen is a square view of its own.
        {kRightHalf, {0, 0, 10}, {150, 50, 10}},
        {kRightHalf, {-10, 10, 10}, {100, 100, 10}},
        // Orthographic: size 10 on the 2:1 screen spans +-20 across, whatever the depth.
        {kOrthoAhead, {1, 2, 100}, {100, 50, 105}},
        {kOrthoAhead, {21, -8, 0}, {200, 0, 5}},
    };
    for (const Case& c : cases) {
        Camera* camera = Make(c.camera);
        // Worked for kAhead and (10, 5, 10): at depth 10 the half extents are 20 by 10, so the
        // point lies halfway to the right and top edges, giving 100 + 50 = 150 and 50 + 25 = 75.
        const Vector3 got = camera->WorldToScreenPoint(c.world);
        EXPECT_TRUE(Vector3::ApproxEqual(got, c.screen, kTol))
            << c.camera.name << " sees (" << c.world.x << ", " << c.world.y << ", " << c.world.z << ") at ("
            << got.x << ", " << got.y << ", " << got.z << ")";
    }
}

TEST_F(CameraTest, ScreenPointsAndRaysRoundTripThroughTheWorld) {
    // The points need not lie inside a camera's rect. For kRightHalf, x = 0 is one full view width
    // left of its edge at 100, and the mapping must continue linearly there.
    const std::vector<Vector3> screenPoints = {{100, 50, 5}, {0, 0, 1}, {200, 100, 30}, {37, 81, 12.5f}};
    for (const CameraSetup* setup : {&kAhead, &kTurnedRight, &kMapAbove, &kRightHalf, &kOrthoAhead}) {
        Camera* camera = Make(*setup);
        for (Vector3 s : screenPoints) {
            const Vector3 world = camera->ScreenToWorldPoint(s);
            EXPECT_TRUE(Vector3::ApproxEqual(camera->WorldToScreenPoint(world), s, kTol)) << setup->name;

            // Only x and y of s can be recovered from the ray; the depth in s.z has no counterpart
            // in the checks below.
            const Ray ray = camera->ScreenPointToRay(s);
            EXPECT_NEAR(ray.direction.Magnitude(), 1, 1e-5f) << setup->name;
            EXPECT_NEAR(camera->WorldToScreenPoint(ray.origin).z, camera->nearClipPlane, kTol)
                << setup->name << ": rays start on the near plane";
            for (float along : {0.0f, 3.0f, 50.0f}) {
                const Vector3 back = camera->WorldToScreenPoint(ray.GetPoint(along));
                // Looser than kTol because a perspective view magnifies rounding near the camera:
                // at along = 0 the point is on the near plane, where a tiny world offset spans
                // many pixels.
                EXPECT_NEAR(back.x, s.x, 0.01f) << setup->name << " at " << along;
                EXPECT_NEAR(back.y, s.y, 0.01f) << setup->name << " at " << along;
            }
        }
    }
}

// Needs no world or screen, hence no fixture. From height 10 along a 45-degree slope, reaching
// height 1.5 means falling 8.5 and so moving 8.5 forward.
TEST(Ray, MeetsAHorizontalPlaneOnlyAheadOfItsOrigin) {
    const struct {
        Ray ray;
        float height;
        std::optional<Vector3> expected;
    } cases[] = {
        {{{0, 10, 0}, Vector3{0, -1, 1}.Normalized()}, 0, Vector3{0, 0, 10}},  // down onto the floor
        {{{2, 10, 0}, Vector3{0, -1, 1}.Normalized()}, 1.5f, Vector3{2, 1.5f, 8.5f}},
        {{{0, 1, 0}, Vector3{0, 1, 0}}, 4, Vector3{0, 4, 0}},            // up to a plane above
        {{{0, 10, 0}, Vector3{0, 1, 1}.Normalized()}, 0, std::nullopt},  // above the horizon
        {{{0, 10, 0}, Vector3{1, 0, 0}}, 0, std::nullopt},               // along the plane
    };
    for (const auto& c : cases) {
        const std::optional<Vector3> got = c.ray.PointAtHeight(c.height);
        // Stops the test on a mismatch, so *c.expected below is read only when it holds a value.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << "height " << c.height;
        if (got)
            EXPECT_TRUE(Vector3::ApproxEqual(*got, *c.expected, kTol))
                << got->x << "," << got->y << "," << got->z;
    }
}

TEST_F(CameraTest, MatricesForTheRendererAgreeWithTheProjection) {
    // Depths of 1 to 40 must stay between the near and far planes of every setup used, or the z
    // checks fail; x and y may leave the picture.
    const std::vector<Vector3> points = {{0, 0, 10}, {3, -1, 7}, {-5, 2, 40}, {0.5f, 0.5f, 1}};
    for (const CameraSetup* setup : {&kAhead, &kTurnedRight, &kMapAbove, &kOrthoAhead}) {
        Camera* camera = Make(*setup);
        // The view matrix applies first, then the projection. For kAhead, local (3, -1, 7) has ndc
        // x = 3 / 14, about 0.214, which is viewport x of about 0.607.
        const Matrix4x4 clip = camera->ProjectionMatrix() * camera->WorldToCameraMatrix();
        for (Vector3 local : points) {
            // A point in front of the camera, expressed in its own frame.
            const Transform& t = camera->GetTransform();
            // Rotation and position are enough to leave the camera's frame because Make sets no
            // scale.
            const Vector3 world = t.Position() + t.Rotation() * local;
            const Vector3 ndc = clip.MultiplyPoint(world);
            const Vector3 viewport = camera->WorldToViewportPoint(world);
            // Clip space runs from -1 to 1 and the viewport from 0 to 1, hence the halving and
            // shift.
            EXPECT_NEAR(ndc.x * 0.5f + 0.5f, viewport.x, kTol) << setup->name;
            EXPECT_NEAR(ndc.y * 0.5f + 0.5f, viewport.y, kTol) << setup->name;
            EXPECT_GT(ndc.z, -1) << setup->name << ": inside the near plane";
            EXPECT_LT(ndc.z, 1) << setup->name << ": inside the far plane";
        }
    }
}

TEST_F(CameraTest, TargetTextureDecidesThePixelSizeAndLayersFollowTheMask) {
    Camera* camera = Make(kAhead);
    EXPECT_EQ(camera->PixelRect(), (Rect{0, 0, 200, 100}));
    camera->SetTargetTexture(std::make_shared<RenderTexture>(64, 32));
    EXPECT_EQ(camera->PixelRect(), (Rect{0, 0, 64, 32}));
    camera->rect = {0.5f, -1, 2, 1.5f};  // clipped to the target
    // Across, 0.5 to 2.5 is cut to 0.5 to 1, which is 32 pixels from 32; up, -1 to 0.5 is cut to 0
    // to 0.5, which is 16 pixels from 0.
    EXPECT_EQ(camera->PixelRect(), (Rect{32, 0, 32, 16}));

    // Bit n stands for layer n. Layer 31 is the top bit of a 32-bit mask, and 32 lies just past
    // it, where a plain shift would be undefined in C++; the expected answer is false.
    camera->cullingMask = (1u << 3) | (1u << 31);
    EXPECT_TRUE(camera->SeesLayer(3));
    EXPECT_TRUE(camera->SeesLayer(31));
    EXPECT_FALSE(camera->SeesLayer(0));
    EXPECT_FALSE(camera->SeesLayer(32));
}

}  // namespace
}  // namespace arena::testing
