/*
 * Drives the static Input interface one frame at a time and checks what it answers. A test queues
 * raw writes for keys, mouse, touches or text, steps the frame loop, then reads the snapshot which
 * that step took, so a write stays invisible until the next step. Edges, mouse deltas and typed
 * text belong to one snapshot and are gone a step later, while holds and the mouse position last.
 * Names such as Jump or Horizontal go through the binding map, which one test changes while
 * running.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

class InputTest : public testing::EngineTest {
protected:
    // The base fixture sets up first, so Input is installed into an engine that is already there.
    void SetUp() override {
        EngineTest::SetUp();
        Input::Install();
    }
    // The axis test's numbers rest on this default: a rate of 3/s over 0.1 s moves an axis by 0.3
    // a step.
    void Step(float dt = 0.1f) { FrameLoop::StepFrames(1, dt); }
};

struct KeyFrame {
    bool held, down, up;
};

// The text in when goes into each failure message, because the line numbers in this shared helper
// cannot tell which step of a test went wrong.
void ExpectKey(KeyCode key, KeyFrame expected, const char* when) {
    EXPECT_EQ(Input::GetKey(key), expected.held) << when;
    EXPECT_EQ(Input::GetKeyDown(key), expected.down) << when;
    EXPECT_EQ(Input::GetKeyUp(key), expected.up) << when;
}

TEST_F(InputTest, KeyEdgesLastOneFrameAndWritesShowFromTheNextFrame) {
    Input::SetKey(KeyCode::W, true);
    ExpectKey(KeyCode::W, {false, false, false}, "written, before the input slot");
    Step();
    ExpectKey(KeyCode::W, {true, true, false}, "first frame");
    Step();
    ExpectKey(KeyCode::W, {true, false, false}, "second frame");
    Input::SetKey(KeyCode::W, true);  // already held: no new edge
    Step();
    ExpectKey(KeyCode::W, {true, false, false}, "pressed again while held");
    Input::SetKey(KeyCode::W, false);
    Step();
    ExpectKey(KeyCode::W, {false, false, true}, "released");
    Step();
    ExpectKey(KeyCode::W, {false, false, false}, "after release");
}

TEST_F(InputTest, TapBetweenFramesReportsDownAndUpWithoutHold) {
    // Press and release both land before the same step. The state is up before and after, so
    // comparing snapshots would miss the tap; both edges have to be kept from the writes
    // themselves.
    Input::SetKey("space", true);
    Input::SetKey("space", false);
    Step();
    ExpectKey(KeyCode::Space, {false, true, true}, "tap");
    // The default map binds Jump to space, so the button shows the same two edges and no hold.
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    EXPECT_TRUE(Input::GetButtonUp("Jump"));
    EXPECT_FALSE(Input::GetButton("Jump"));
}

TEST_F(InputTest, KeyNamesReadBackAndUnknownNamesAreNoKey) {
    struct Case {
        const char* name;
        KeyCode code;
    };
    // Lookup ignores case and outer blanks, as " D " and "Left Shift" show. A bare digit means the
    // Alpha key, and a name that matches no key gives None instead of an error.
    const Case cases[] = {
        {"a", KeyCode::A},
        {" D ", KeyCode::D},
        {"Left Shift", KeyCode::LeftShift},
        {"space", KeyCode::Space},
        {"up", KeyCode::UpArrow},
        {"f12", KeyCode::F12},
        {"mouse 0", KeyCode::Mouse0},
        {"7", KeyCode::Alpha7},
        {"enter", KeyCode::Return},
        {"f13", KeyCode::None},
        {"bogus", KeyCode::None},
        {"", KeyCode::None},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyCodeFromName(c.name), c.code) << c.name;
    // A key's own name must lead back to the same key, which keeps the two directions of the
    // mapping in agreement.
    for (KeyCode k : {KeyCode::A, KeyCode::LeftControl, KeyCode::F5, KeyCode::Mouse4, KeyCode::Escape})
        EXPECT_EQ(KeyCodeFromName(KeyName(k)), k) << KeyName(k);
    EXPECT_EQ(KeyName(static_cast<KeyCode>('A')), "");  // letters have their lower-case code
}

TEST_F(InputTest, BadKeysAreRefusedWithAWarning) {
    LogCapture log;
    Input::SetKey(static_cast<KeyCode>(5000), true);
    Input::SetKey(static_cast<KeyCode>(-3), true);
    Input::SetKey("no such key", true);
    Input::SetMouseButton(9, true);
    Input::SetKey(KeyCode::None, true);  // no key: silently never held
    Step();
    // Four of the five writes warn: codes 5000 and -3, the unknown name and mouse button 9. The
    // count is read before the queries below, so it covers only the writes and the step.
    EXPECT_EQ(log.Count(LogLevel::Warning), 4);
    EXPECT_FALSE(Input::AnyKey());
    EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(5000)));
    EXPECT_FALSE(Input::GetMouseButton(9));
}

TEST_F(InputTest, KeyAxisMovesBySensitivityFallsByGravityAndSnapsThroughZero) {
    // Defaults: sensitivity 3/s, gravity 3/s; frames of 0.1 s.
    Input::SetKey(KeyCode::D, true);
    // Each step adds 3 * 0.1 = 0.3, and the fourth would reach 1.2 but is clamped to 1. The raw
    // axis skips the ramp and is 1 from the first frame.
    const float rising[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f};
    for (float expected : rising) {
        Step();
        EXPECT_NEAR(Input::GetAxis("Horizontal"), expected, 1e-5f);
        EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
    }
    // With no key held, gravity takes 3 * 0.1 off the value, 1.0 to 0.7, while the raw axis drops
    // to 0 at once.
    Input::SetKey(KeyCode::D, false);
    Step();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.7f, 1e-5f);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
    Input::SetKey(KeyCode::LeftArrow, true);  // the alternative negative key, against a positive value
    Step();
    // The axis stood at 0.7 when the opposite key went down. It snaps to 0 first and then moves by
    // 0.3, giving -0.3; without the snap it would be 0.7 - 0.3 = 0.4.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.3f, 1e-5f);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
    Input::SetKey(KeyCode::D, true);  // both directions cancel
    Step();
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Unknown axis"), 0.0f);
}

TEST_F(InputTest, MouseAxesFollowTheMovementOfOneFrame) {
    // Moves before one step add up: the pointer goes from the origin by way of (10, 0) to (30, 5),
    // so the delta is (30, 5) and not the last hop of (20, 5).
    Input::SetMousePosition({10, 0});
    Input::SetMousePosition({30, 5});
    Input::AddMouseScroll(2);
    Step();
    EXPECT_EQ(Input::MousePosition(), Vector2(30, 5));
    EXPECT_EQ(Input::MouseDelta(), Vector2(30, 5));
    // The expected axis values are a tenth of the movement: 30 gives 3.0, 5 gives 0.5 and a scroll
    // of 2 gives 0.2.
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 3.0f, 1e-5f);
    EXPECT_NEAR(Input::GetAxisRaw("Mouse Y"), 0.5f, 1e-5f);
    EXPECT_NEAR(Input::GetAxis("Mouse ScrollWheel"), 0.2f, 1e-5f);
    Step();
    // Mouse axes do not fall by gravity; a frame without movement reads zero at once, and only the
    // position stays.
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(Input::MouseScrollDelta(), 0.0f);
    EXPECT_EQ(Input::MousePosition(), Vector2(30, 5));
}

TEST_F(InputTest, ButtonWithTwoKeysGoesDownOnceAndUpWhenBothAreReleased) {
    Input::SetMouseButton(0, true);
    Step();
    EXPECT_TRUE(Input::GetButtonDown("Fire1"));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // Fire1 is bound to left control as well as to mouse button 0. A second key going down while
    // the first holds the button is not a new press.
    Input::SetKey(KeyCode::LeftControl, true);
    Step();
    EXPECT_FALSE(Input::GetButtonDown("Fire1"));
    // Left control still holds the button, so its up edge has to wait until the last bound key is
    // released.
    Input::SetMouseButton(0, false);
    Step();
    EXPECT_TRUE(Input::GetButton("Fire1"));
    EXPECT_FALSE(Input::GetButtonUp("Fire1"));
    Input::SetKey(KeyCode::LeftControl, false);
    Step();
    EXPECT_TRUE(Input::GetButtonUp("Fire1"));
    EXPECT_FALSE(Input::GetButton("Fire1"));
    EXPECT_FALSE(Input::GetButton("No such button"));
}

TEST_F(InputTest, MapChangesRebindNamesAndTheLargestBindingAnswers) {
    // SetButton replaces the keys of Jump, whereas AddAxis puts a second binding beside the
    // existing Horizontal one.
    Input::Map().SetButton("Jump", {KeyCode::J});
    AxisBinding turbo;
    turbo.name = "Horizontal";
    turbo.positive = KeyCode::T;
    // 100/s over 0.1 s would be 10, so this binding is clamped to 1 in its first frame.
    turbo.sensitivity = 100;
    Input::Map().AddAxis(turbo);
    Input::SetKey(KeyCode::Space, true);
    Input::SetKey(KeyCode::J, true);
    Input::SetKey(KeyCode::T, true);
    Input::SetKey(KeyCode::A, true);
    Step();
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    Input::SetKey(KeyCode::J, false);
    Step();
    EXPECT_FALSE(Input::GetButton("Jump")) << "space is no longer bound";
    // After two steps A's binding stands at -0.6 and the turbo binding at 1. One binding answers
    // for the name; a sum would give 0.4.
    EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f) << "the fast binding beats A's -0.6";
}

TEST_F(InputTest, TouchPhasesAcrossFrames) {
    Input::WriteTouch(7, {100, 100}, TouchPhase::Began);
    Step();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Input::WriteTouch(7, {110, 95}, TouchPhase::Moved);
    Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(10, -5));
    // A finger that is down but has no write in this frame turns Stationary by itself.
    Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    Input::WriteTouch(7, {110, 95}, TouchPhase::Ended);
    Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // An ended touch shows for one frame and then leaves the list. Asking for an index past the
    // end gives a touch with fingerId -1.
    Step();
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_EQ(Input::GetTouch(0).fingerId, -1);
}

TEST_F(InputTest, ShortTouchesAndRestartsKeepEveryEnd) {
    // A touch shows one phase per frame, so when Began and Ended arrive together, Ended is carried
    // over to the following frame.
    Input::WriteTouch(1, {5, 5}, TouchPhase::Began);
    Input::WriteTouch(1, {5, 5}, TouchPhase::Ended);
    Input::WriteTouch(2, {9, 9}, TouchPhase::Ended);  // never began: ignored
    Step();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Step();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);

    Input::WriteTouch(3, {0, 0}, TouchPhase::Began);
    Step();
    // Finger 3 never ended, so the new Began cancels the old touch first. Both show in the same
    // frame, the cancelled one at index 0.
    Input::WriteTouch(3, {50, 50}, TouchPhase::Began);  // the finger id is reused at once
    Step();
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(1).position, Vector2(50, 50));
}

TEST_F(InputTest, ReleaseAllEndsEveryHoldAndTouch) {
    Input::SetKey(KeyCode::W, true);
    Input::SetMouseButton(1, true);
    Input::WriteTouch(4, {1, 1}, TouchPhase::Began);
    Step();
    // Like a device write, the release shows from the next step: up edges for keys and buttons,
    // and Canceled instead of Ended for touches.
    Input::ReleaseAll();
    Step();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_FALSE(Input::AnyKey());
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
}

TEST_F(InputTest, BackendIsPumpedBeforeTheSnapshot) {
    struct PressOnce : InputBackend {
        int pumps = 0;
        void Pump() override {
            // R goes down during the second pump. GetKeyDown can be true after the second step
            // only if the pump runs before that frame's snapshot; the other way round it would
            // show one frame late.
            if (++pumps == 2) Input::SetKey(KeyCode::R, true);
        }
    } backend;
    Input::SetBackend(&backend);
    Step();
    Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::R)) << "pressed in this frame's pump";
    // The backend is a local variable, so it must be detached before it goes out of scope. The
    // extra step shows that it is no longer pumped, since the count stays at 2.
    Input::SetBackend(nullptr);
    Step();
    EXPECT_EQ(backend.pumps, 2);
}

TEST_F(InputTest, TypedTextShowsForOneFrameInTypingOrder) {
    Input::AddTypedText("ab");
    // These two bytes are one character in UTF-8. Text from several calls is joined in call order.
    Input::AddTypedText("\xC3\xA9");
    EXPECT_EQ(Input::TypedText(), "");
    Step();
    EXPECT_EQ(Input::TypedText(), "ab\xC3\xA9");
    Input::AddTypedText("c");  // during the frame: next frame's text
    EXPECT_EQ(Input::TypedText(), "ab\xC3\xA9");
    Step();
    EXPECT_EQ(Input::TypedText(), "c");
    Step();
    EXPECT_EQ(Input::TypedText(), "");
}

}  // namespace
}  // namespace arena
