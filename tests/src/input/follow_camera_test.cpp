/*
 * Runs the camera components through real frames and checks where the camera ends up, how far away
 * it is and which part of the screen it fills. A test builds an inactive camera object, sets the
 * component's fields, activates it, steps the frame loop and compares the result. The input axes
 * and the screen size are global, so they are written before the step that should see them. Tests
 * of exact positions switch smoothing off first, because a damped camera covers only part of the
 * way in one frame.
 */
#include "src/input/follow_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/render/screen.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/input/follow_camera_controls.h"
#include "src/input/input_manager.h"
#include "src/input/responsive_camera.h"
#include "tests/engine/base/printers.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

constexpr float kTol = 1e-3f;

class FollowCameraTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        InputManager::useMobileInputOnNonMobile = true;  // the axes below are written by the test
    }

    /// A camera object with a Camera and a T, inactive so fields can be set before its hooks run.
    template <typename T>
    T* MakeCamera(Camera** cameraOut = nullptr) {
        SceneObject* o = World::Get().CreateObject("Main Camera");
        o->SetActive(false);
        Camera* camera = o->AddComponent<Camera>();
        if (cameraOut) *cameraOut = camera;
        return o->AddComponent<T>();
    }
    // Makes one step enough to reach the wanted position and direction. Without it the result
    // would depend on the damping and the frame time.
    static void Snap(FollowCamera* follow) {
        follow->dontSmoothFollow = true;
        follow->dontSmoothLookAt = true;
    }
    static void Step(float dt = 0.02f) { FrameLoop::StepFrames(1, dt); }
    static float Distance(const FollowCamera* follow, Vector3 point) {
        return Vector3::Distance(follow->Object().GetTransform().Position(), point);
    }
    // Compares unit directions, so the distance does not matter, but the camera must not stand on
    // the point itself, where there is no direction.
    static void ExpectLooksAt(const FollowCamera* follow, Vector3 point) {
        const Transform& t = follow->Object().GetTransform();
        EXPECT_VEC3_NEAR(t.Forward(), (point - t.Position()).Normalized(), kTol);
    }
};

TEST_F(FollowCameraTest, OrbitPutsTheCameraBehindTheTargetAndLooksAtIt) {
    struct Case {
        const char* what;
        float pitch, yaw, distance;
        Vector3 targetPosition, targetEuler, offset;
        bool useTargetYaw;
        Vector3 expected;
    };
    // The height and the backward distance are equal at a pitch of 45 degrees: 10 * sin 45 = 10 *
    // cos 45, about 7.07.
    const float h = 10 * std::sqrt(0.5f);
    // The camera stands at target + offset, moved back along its view direction by the distance.
    // In the third case, pitch 30 at distance 4 raises it by 4 * sin 30 = 2 and moves it back by 4
    // * cos 30 = 2 * sqrt(3), so y = 2 + 1 + 2 = 5 and z = 3 - 2 * sqrt(3).
    const Case cases[] = {
        {"pitch 45 over the origin", 45, 0, 10, {}, {}, {}, false, {0, h, -h}},
        {"yaw 90 looks along +x", 0, 90, 10, {}, {}, {}, false, {-10, 0, 0}},
        {"moved target with an offset",
         30,
         0,
         4,
         {1, 2, 3},
         {},
         {0, 1, 0},
         false,
         {1, 5, 3 - 2 * std::sqrt(3.0f)}},
        {"target's own yaw wins", 0, 0, 10, {}, {0, 90, 0}, {}, true, {-10, 0, 0}},
        {"target's yaw unused without the flag", 0, 0, 10, {}, {0, 90, 0}, {}, false, {0, 0, -10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* target = World::Get().CreateObject("Player");
        target->GetTransform().SetPosition(c.targetPosition);
        target->GetTransform().SetEulerAngles(c.targetEuler);
        auto* follow = MakeCamera<FollowCamera>();
        Snap(follow);
        follow->target = Ref<Transform>(&target->GetTransform());
        follow->targetOffset = c.offset;
        follow->xRotation = c.pitch;
        follow->yRotation = c.yaw;
        follow->zoomDistance = c.distance;
        follow->useTargetYRotation = c.useTargetYaw;
        follow->Object().SetActive(true);
        Step();
        // The wanted position and the actual one are checked separately, so a failure shows
        // whether the orbit calculation or the movement towards it is wrong.
        EXPECT_VEC3_NEAR(follow->WantedPosition(), c.expected, kTol);
        EXPECT_VEC3_NEAR(follow->Object().GetTransform().Position(), c.expected, kTol);
        ExpectLooksAt(follow, c.targetPosition + c.offset);
        World::Get().Destroy(&follow->Object());
        World::Get().Destroy(target);
        Step();
    }
}

TEST_F(FollowCameraTest, WithoutTargetItOrbitsTheWorldOrigin) {
    auto* follow = MakeCamera<FollowCamera>();
    Snap(follow);
    // The distance is left at its default of 10, which is where the expected height comes from.
    follow->xRotation = 90;  // straight down
    follow->Object().SetActive(true);
    Step();
    EXPECT_VEC3_NEAR(follow->Object().GetTransform().Position(), Vector3(0, 10, 0), kTol);
    EXPECT_VEC3_NEAR(follow->Object().GetTransform().Forward(), Vector3::Down(), kTol);
}

TEST_F(FollowCameraTest, DampingMovesAlongTheArcAndALongFrameArrives) {
    auto* follow = MakeCamera<FollowCamera>();
    follow->xRotation = 45;
    // The start and the wanted position both lie 10 from the origin and a quarter turn apart. The
    // straight line between them would pass its middle at a radius of about 7.07, which is what
    // tells the two paths apart.
    follow->Object().GetTransform().SetPosition({10, 0, 0});
    follow->Object().SetActive(true);
    const float h = 10 * std::sqrt(0.5f);

    Step(0.05f);  // damping 10 x 0.05 s: half way, along the arc at radius 10 (a straight line would cut
                  // inside)
    const Vector3 halfWay = follow->Object().GetTransform().Position();
    EXPECT_NEAR(halfWay.Magnitude(), 10, kTol);
    // The sum of two vectors of equal length points along their bisector, so it gives the
    // direction half way round the arc.
    EXPECT_VEC3_NEAR(halfWay.Normalized(), (Vector3(10, 0, 0) + Vector3(0, h, -h)).Normalized(), kTol);
    // The look-at turn is damped too (2 x 0.05 s = a tenth of the way), so it does not yet face the origin.
    EXPECT_GT(Vector3::Angle(follow->Object().GetTransform().Forward(), -halfWay), 1);

    // The clamp matters on a slow frame: an unclamped factor of 2 would carry the camera past its
    // goal.
    Step(0.2f);  // 10 x 0.2 s is clamped to 1
    EXPECT_VEC3_NEAR(follow->Object().GetTransform().Position(), Vector3(0, h, -h), kTol);
}

TEST_F(FollowCameraTest, ZoomByAspectRatioSetsTheDistanceFromTheScreenShape) {
    struct Case {
        int width, height;
        float minimum, distance;
    };
    // The factor is 1 minus the screen's aspect divided by the reference aspect, and not below the
    // minimum. The expected distance is 20 times that factor: 0.25 gives 5, 0.3 gives 6 and 0.1
    // gives 2.
    const Case cases[] = {
        {1024, 768, 0, 5},      // 4:3 on a 16:9 reference: 1 - 0.75 = 0.25
        {1024, 768, 0.3f, 6},   // the minimum raises the factor
        {1280, 720, 0, 0},      // the reference shape itself
        {2560, 1080, 0.1f, 2},  // wider than the reference: the factor would be negative
    };
    Camera* camera = nullptr;
    auto* follow = MakeCamera<FollowCamera>(&camera);
    Snap(follow);
    camera->orthographic = true;
    follow->zoomByAspectRatio = true;
    follow->zoomByAspectRatioWidth = 16;
    follow->zoomByAspectRatioHeight = 9;
    follow->Object().SetActive(true);
    // One camera goes through all the cases, so the distance has to be worked out afresh from the
    // screen each frame and not from its previous value.
    for (const Case& c : cases) {
        Screen::SetSize(c.width, c.height);
        follow->zoomByAspectRatioMin = c.minimum;
        Step();
        EXPECT_NEAR(follow->zoomDistance, c.distance, kTol) << c.width << "x" << c.height;
        EXPECT_NEAR(camera->orthographicSize, c.distance, kTol) << "an orthographic camera's size follows";
    }
}

TEST_F(FollowCameraTest, OnlyAnOrthographicCameraTakesTheDistanceAsItsSize) {
    Camera* perspective = nullptr;
    auto* follow = MakeCamera<FollowCamera>(&perspective);
    follow->zoomDistance = 7;
    follow->Object().SetActive(true);
    Step();
    // The perspective camera keeps the default size of 5 although the distance is 7.
    EXPECT_EQ(perspective->orthographicSize, 5);

    // A camera elsewhere, named in targetCamera, is the one set.
    Camera* other = World::Get().CreateObject("Other")->AddComponent<Camera>();
    other->orthographic = true;
    // The camera is named after the component has already run a frame, so the reference must be
    // honoured when it changes later and not just at the start.
    follow->targetCamera = Ref<Camera>(other);
    Step();
    EXPECT_EQ(other->orthographicSize, 7);
}

TEST_F(FollowCameraTest, ControlsStartFromTheStartValues) {
    auto* controls = MakeCamera<FollowCameraControls>();
    Snap(controls);
    controls->xRotation = 70;  // overwritten when the component starts
    controls->zoomDistance = 99;
    // Looking straight down, the yaw of 30 turns the picture but not the position, so the camera
    // is expected exactly 4 above the origin.
    controls->startXRotation = 90;
    controls->startYRotation = 30;
    controls->startZoomDistance = 4;
    controls->Object().SetActive(true);
    Step();
    EXPECT_EQ(controls->xRotation, 90);
    EXPECT_EQ(controls->yRotation, 30);
    EXPECT_EQ(controls->zoomDistance, 4);
    EXPECT_VEC3_NEAR(controls->Object().GetTransform().Position(), Vector3(0, 4, 0), kTol);
}

TEST_F(FollowCameraTest, PointerAxesOrbitAndScrollZoomsWithinTheirLimits) {
    auto* controls = MakeCamera<FollowCameraControls>();
    Snap(controls);
    controls->startXRotation = 45;
    controls->startZoomDistance = 10;
    controls->limitXRotation = true;
    controls->minXRotation = 10;
    controls->maxXRotation = 80;
    controls->limitZoomDistance = true;
    controls->minZoomDistance = 2;
    controls->maxZoomDistance = 20;
    controls->Object().SetActive(true);
    Step();

    struct Frame {
        float mouseX, mouseY, scroll;
        float pitch, yaw, distance;
    };
    // Each row continues from the one before. The first starts at pitch 45 and distance 10: one
    // unit of Y takes off 5 degrees, giving 40, and one unit of scroll adds 5, giving 15. In the
    // fifth row scroll 10 would give 15 + 50 = 65, which stops at 20. In the last, 20 - 50 stops
    // at 2.
    const Frame frames[] = {
        {0, 1, 1, 40, 0, 15},      // Y up pitches down by rotationSpeed; scroll 1 x zoomSpeed 5
        {2, 0, 0, 40, 10, 15},     // X turns the yaw
        {0, -100, 0, 80, 10, 15},  // the pitch stops at the upper limit
        {0, 100, 0, 10, 10, 15},   // and at the lower one
        {-1, 0, 10, 10, 5, 20},    // zoom stops at its limit; yaw is not limited
        {0, 0, -10, 10, 5, 2},
    };
    for (const Frame& f : frames) {
        // All three axes are written for each row, zeros included, so no input from the previous
        // row carries over.
        InputManager::SetAxis("Mouse X", f.mouseX);
        InputManager::SetAxis("Mouse Y", f.mouseY);
        InputManager::SetAxis("Mouse ScrollWheel", f.scroll);
        Step();
        EXPECT_FLOAT_EQ(controls->xRotation, f.pitch);
        EXPECT_FLOAT_EQ(controls->yRotation, f.yaw);
        EXPECT_FLOAT_EQ(controls->zoomDistance, f.distance);
        // There is no target, so the distance is measured from the origin. It must match in the
        // same frame, which requires the input to be applied before the camera is placed.
        EXPECT_NEAR(Distance(controls, Vector3::Zero()), f.distance, kTol)
            << "the camera moved with the zoom";
    }

    // Switched off, the axes change nothing.
    controls->updateRotation = false;
    controls->updateZoom = false;
    // If these axes still counted, the yaw would go from 5 to 20 and the distance from 2 to 17.
    InputManager::SetAxis("Mouse X", 3);
    InputManager::SetAxis("Mouse Y", 3);
    InputManager::SetAxis("Mouse ScrollWheel", 3);
    Step();
    EXPECT_FLOAT_EQ(controls->xRotation, 10);
    EXPECT_FLOAT_EQ(controls->yRotation, 5);
    EXPECT_FLOAT_EQ(controls->zoomDistance, 2);
}

// The aspect rule sets the distance outright after the scroll has been applied, so the result is
// the 5 of a 4:3 screen whatever the wheel did. Here it works on a camera that was not made
// orthographic.
TEST_F(FollowCameraTest, ScrollIsOverruledByTheAspectRule) {
    auto* controls = MakeCamera<FollowCameraControls>();
    Snap(controls);
    controls->zoomByAspectRatio = true;
    controls->zoomByAspectRatioWidth = 16;
    controls->zoomByAspectRatioHeight = 9;
    controls->Object().SetActive(true);
    Screen::SetSize(1024, 768);
    InputManager::SetAxis("Mouse ScrollWheel", 1);
    Step();
    EXPECT_NEAR(controls->zoomDistance, 5, kTol);
}

TEST_F(FollowCameraTest, ResponsiveCameraBarsTheSidesOrTheTopAndBottom) {
    struct Case {
        int width, height;
        Rect expected;
    };
    // The picture keeps the target aspect and is centred. At 2:1 it needs (16/9) / 2 = 8/9 of the
    // width, and the remaining 1/9 is split into two bars of 1/18. At 4:3 it needs (4/3) / (16/9)
    // = 0.75 of the height, leaving 0.125 above and below.
    const Case cases[] = {
        {2000, 1000, {1.0f / 18, 0, 8.0f / 9, 1}},  // 2:1 is wider than 16:9
        {1024, 768, {0, 0.125f, 1, 0.75f}},         // 4:3 is taller
        {1920, 1080, {0, 0, 1, 1}},
    };
    Camera* camera = nullptr;
    auto* responsive = MakeCamera<ResponsiveCamera>(&camera);
    responsive->Object().SetActive(true);
    // The full-screen case comes last, so it also shows that the bars of the earlier cases are
    // removed again.
    for (const Case& c : cases) {
        Screen::SetSize(c.width, c.height);
        Step();
        EXPECT_NEAR(camera->rect.x, c.expected.x, 1e-5f) << c.width << "x" << c.height;
        EXPECT_NEAR(camera->rect.y, c.expected.y, 1e-5f) << c.width << "x" << c.height;
        EXPECT_NEAR(camera->rect.width, c.expected.width, 1e-5f) << c.width << "x" << c.height;
        EXPECT_NEAR(camera->rect.height, c.expected.height, 1e-5f) << c.width << "x" << c.height;
    }
}

TEST_F(FollowCameraTest, ResponsiveCameraWithoutAUsableAspectKeepsTheViewportAndWarnsOnce) {
    Camera* camera = nullptr;
    auto* responsive = MakeCamera<ResponsiveCamera>(&camera);
    // A zero height gives no ratio to fit the picture to.
    responsive->targetHeight = 0;
    // This differs from the full screen, so a component that reset the viewport instead of leaving
    // it alone would be noticed.
    camera->rect = Rect{0.1f, 0.2f, 0.5f, 0.5f};
    // Capturing starts before activation, so a warning given as the component starts is counted
    // too.
    LogCapture log;
    responsive->Object().SetActive(true);
    // Three frames with one warning show that the complaint is not repeated each frame, which
    // would flood the log.
    FrameLoop::StepFrames(3, 0.02f);
    EXPECT_EQ(camera->rect, (Rect{0.1f, 0.2f, 0.5f, 0.5f}));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[ResponsiveCamera] Main Camera"));
}

}  // namespace
}  // namespace arena
