// The touch controls driven by simulated touches through the device input state and the event
// system, as a phone's fingers reach them: the joystick's range, dead zone and landing point, two
// fingers on two sticks, buttons, swipe, pinch and the combined area; and the small helpers.

#include <gtest/gtest.h>

#include <string>

#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/input/input.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "src/input/button_double_click_event.h"
#include "src/input/button_pressed_event.h"
#include "src/input/input_manager.h"
#include "src/input/mobile_input_button.h"
#include "src/input/mobile_movement_joystick.h"
#include "src/input/mobile_pinch_area.h"
#include "src/input/mobile_swipe_and_pinch_area.h"
#include "src/input/mobile_swipe_area.h"
#include "src/input/ui_direction_control.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

/// A phone's screen of 1280 x 720 with a canvas at one pixel per unit; fingers write touches.
class MobileControlsTest : public testing::EngineTest {
protected:
    // The platform flag and the screen size are set before the canvas is created, and the event
    // system is installed before any element exists. The canvas keeps its default scaling, so the
    // tests can use pixels and units interchangeably.
    void SetUp() override {
        EngineTest::SetUp();
        Application::SetMobilePlatform(true);
        Canvas::SetScreenSize({1280, 720});
        EventSystem::Install();
        SceneObject* o = SceneObject::Create("canvas");
        o->AddComponent<RectTransform>();
        canvas = o->AddComponent<Canvas>();
    }

    /// An element at a rectangle of the canvas (pixels, from the bottom-left corner), hit by the
    /// pointer when `hit`.
    RectTransform* Element(const std::string& name, Rect r, bool hit = true, Transform* parent = nullptr) {
        // Without a parent the element goes directly onto the canvas. With one, the rectangle is
        // measured from the parent's bottom-left corner.
        SceneObject* o = SceneObject::Create(name, parent ? parent : &canvas->GetTransform());
        auto* rect = o->AddComponent<RectTransform>();
        // Both anchors sit in the bottom-left corner and the pivot in the middle, so the size
        // delta is the plain size and the anchored position is the rectangle's centre. For {1000,
        // 300, 80, 80} that is (1040, 340), where the button test puts its finger.
        rect->SetAnchors({0, 0}, {0, 0});
        rect->SetPivot({0.5f, 0.5f});
        rect->SetSizeDelta(r.Size());
        rect->SetAnchoredPosition(r.Center());
        o->AddComponent<Graphic>()->SetRaycastTarget(hit);
        return rect;
    }

    /// A stick over `area` whose knob rests at `rest` (screen pixels) and whose ring sits
    /// `ringOffset` from it; in the area's own coordinates its children are at rest.
    MobileMovementJoystick* Stick(const std::string& name, Rect area, Vector2 rest, Vector2 ringOffset = {}) {
        RectTransform* a = Element(name, area);
        // The resting place is given in screen pixels but the children are placed inside the area.
        // For the aim stick, (1080, 200) less the corner (780, 0) gives (300, 200).
        const Vector2 local = rest - area.Position();
        const Rect knob{local.x - 40, local.y - 40, 80, 80};
        // The ring is 200 wide and the knob 80, so moving the ring's corner by 60, half the
        // difference, puts both on the same centre when the offset is zero.
        const Rect ring{knob.x + ringOffset.x - 60, knob.y + ringOffset.y - 60, 200, 200};
        // Ring and knob are not raycast targets, so a touch on them is taken by the area, which
        // carries the joystick.
        RectTransform* ringRect = Element(name + "Ring", ring, false, &a->GetTransform());
        RectTransform* knobRect = Element(name + "Knob", knob, false, &a->GetTransform());
        auto* stick = a->Object().AddComponent<MobileMovementJoystick>();
        stick->movementBackground.Reset(ringRect);
        stick->movementController.Reset(knobRect);
        return stick;
    }

    // Elements made here have their pivot in the middle, so the centre of the screen rectangle is
    // where the pivot lies on the screen.
    static Vector2 Pivot(const RectTransform& r) { return r.ScreenRect().Center(); }
    static void Step() { FrameLoop::StepFrames(1, 0.1f); }
    // Writes one touch and runs a frame of 0.1 s. When two fingers have to act in the same frame,
    // the tests write both touches themselves and step once.
    static void Finger(int id, Vector2 at, TouchPhase phase) {
        Input::WriteTouch(id, at, phase);
        Step();
    }
    static Vector2 Axes(const char* x = "Horizontal", const char* y = "Vertical") {
        return {InputManager::GetAxis(x, false), InputManager::GetAxis(y, false)};
    }

    Canvas* canvas = nullptr;
};

void ExpectNear(Vector2 actual, Vector2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

// The range is 150 units. A drag of (-60, -80) is 100 long, stays inside and gives -60 / 150 =
// -0.4. A drag of (300, 400) is 500 long and is shortened to (90, 120), which keeps its direction
// and gives (0.6, 0.8).
TEST_F(MobileControlsTest, JoystickTravelIsClampedToItsRangeAndWrittenAsAShareOfIt) {
    MobileMovementJoystick* stick = Stick("move", {0, 0, 500, 400}, {200, 200});
    const struct {
        Vector2 drag;
        Vector2 axes;
        Vector2 knob;  ///< from the start point
    } cases[] = {
        {{300, 0}, {1, 0}, {150, 0}},   // beyond the range: the knob stops at it
        {{0, 75}, {0, 0.5f}, {0, 75}},  // within it: a share
        {{-60, -80}, {-0.4f, -0.5333f}, {-60, -80}},
        {{300, 400}, {0.6f, 0.8f}, {90, 120}},  // clamped along its own direction
    };
    // Away from the resting place at (200, 200), so that travel measured from the wrong origin
    // would show in every case.
    const Vector2 start{120, 150};
    for (const auto& c : cases) {
        Finger(3, start, TouchPhase::Began);
        ExpectNear(Pivot(*stick->movementController), start, "the knob lands under the thumb");
        Finger(3, start + c.drag, TouchPhase::Moved);
        ExpectNear(Axes(), c.axes, "axes");
        ExpectNear(Pivot(*stick->movementController) - start, c.knob, "knob");
        // The finger is lifted at the end of each case, so the next one begins a new drag with the
        // same id.
        Finger(3, start + c.drag, TouchPhase::Ended);
    }
}

// The ring's offset of (10, 5) tells the two parts apart: both jump to the thumb together, but
// only the knob follows it afterwards.
TEST_F(MobileControlsTest, JoystickAppearsWhereTheThumbLandsAndGoesHomeOnRelease) {
    MobileMovementJoystick* stick = Stick("move", {0, 0, 500, 400}, {200, 200}, {10, 5});
    const Vector2 ringAtRest = Pivot(*stick->movementBackground);
    ExpectNear(ringAtRest, {210, 205}, "ring at rest");

    Finger(0, {350, 90}, TouchPhase::Began);
    EXPECT_TRUE(stick->IsDragging());
    ExpectNear(Pivot(*stick->movementController), {350, 90}, "knob under the thumb");
    ExpectNear(Pivot(*stick->movementBackground), {360, 95}, "the ring keeps its offset");
    ExpectNear(Axes(), {0, 0}, "no travel yet");

    Finger(0, {350, 150}, TouchPhase::Moved);
    // 60 pixels up from the landing point is 60 / 150 = 0.4. Measured from the resting height of
    // 200, the same finger would give a negative value.
    ExpectNear(Axes(), {0, 0.4f}, "travel from where it landed, not from the rest place");
    ExpectNear(Pivot(*stick->movementBackground), {360, 95}, "the ring stays at the start point");

    Finger(0, {350, 150}, TouchPhase::Ended);
    EXPECT_FALSE(stick->IsDragging());
    ExpectNear(Pivot(*stick->movementController), {200, 200}, "knob home");
    ExpectNear(Pivot(*stick->movementBackground), ringAtRest, "ring home");
    // The release puts the parts back at once, while the zero on the axes is checked a frame
    // later, when the idle stick has written it.
    Step();
    ExpectNear(Axes(), {0, 0}, "idle, it writes 0");

    Finger(1, {700, 300}, TouchPhase::Began);  // outside the area
    EXPECT_FALSE(stick->IsDragging());
}

TEST_F(MobileControlsTest, JoystickDeadZoneAndDisabledAxis) {
    MobileMovementJoystick* stick = Stick("move", {0, 0, 500, 400}, {200, 200});
    stick->deadZone = 0.1f;
    Finger(0, {200, 200}, TouchPhase::Began);
    Finger(0, {210, 200}, TouchPhase::Moved);
    ExpectNear(Axes(), {0, 0}, "10 of 150 pixels rests in the dead zone");
    // 30 of 150 gives 0.2. The dead zone only silences small travel and is not subtracted from the
    // rest, so the value jumps when the zone is left instead of starting from 0.
    Finger(0, {230, 200}, TouchPhase::Moved);
    ExpectNear(Axes(), {0.2f, 0}, "beyond it the share is of the whole range");
    Finger(0, {230, 200}, TouchPhase::Ended);

    stick->deadZone = 0;
    stick->useAxisY = false;
    // The value is neither 0 nor anything the drag would produce, so any write to the disabled
    // axis would show, including the zero written by an idle stick.
    InputManager::SetAxis("Vertical", 0.25f);
    Finger(0, {200, 200}, TouchPhase::Began);
    // The drag is (90, 120). The 120 up is ignored for both the axis and the knob, while the 90
    // across still gives 90 / 150 = 0.6.
    Finger(0, {290, 320}, TouchPhase::Moved);
    EXPECT_NEAR(InputManager::GetAxis("Horizontal", false), 0.6f, 1e-3f);
    EXPECT_EQ(InputManager::GetAxis("Vertical", false), 0.25f) << "a disabled axis is never written";
    ExpectNear(Pivot(*stick->movementController), {290, 200}, "the knob moves only horizontally");
}

// With no knob assigned the stick warns, naming its object, and refuses to start a drag.
TEST_F(MobileControlsTest, AStickAuthoredWithoutAKnobSaysSoAndDoesNothing) {
    LogCapture log;
    auto* stick = Element("broken", {0, 0, 500, 400})->Object().AddComponent<MobileMovementJoystick>();
    // A value set by hand otherwise lasts from frame to frame, so the 0 read at the end shows that
    // the stick still lets go of its axes.
    InputManager::SetAxis("Horizontal", 0.5f);
    Finger(0, {100, 100}, TouchPhase::Began);
    Finger(0, {200, 100}, TouchPhase::Moved);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"broken\" has no movementController"));
    EXPECT_FALSE(stick->IsDragging());
    ExpectNear(Axes(), {0, 0}, "idle");
}

// The range is in canvas units while touches arrive in pixels. At 1.5 pixels per unit, 150 units
// are 225 pixels and a drag of 112.5 is exactly half. A range left in pixels would give 0.75.
TEST_F(MobileControlsTest, JoystickRangeScalesWithTheCanvas) {
    // A 2400 x 1080 phone with the 720p reference matched by height: 1.5 pixels per unit.
    Canvas::SetScreenSize({2400, 1080});
    canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {1280, 720};
    // 1 matches the height alone: 1080 / 720 = 1.5. Matching the width would give 2400 / 1280 =
    // 1.875 and another expected value.
    canvas->matchWidthOrHeight = 1;
    Stick("move", {0, 0, 500, 400}, {200, 200});
    Finger(0, {300, 300}, TouchPhase::Began);
    Finger(0, {300 + 112.5f, 300}, TouchPhase::Moved);
    ExpectNear(Axes(), {0.5f, 0}, "150 units are 225 pixels");
}

// Each stick must remember the id of its finger. The ids 4, 9 and 2 differ from the fingers'
// positions in the list, so a stick that used the position as an id would read the wrong touch.
TEST_F(MobileControlsTest, TwoFingersDriveMoveAndAimIndependently) {
    Stick("move", {0, 0, 500, 400}, {200, 200});
    MobileMovementJoystick* aim = Stick("aim", {780, 0, 500, 400}, {1080, 200});
    aim->axisXName = "Mouse X";
    aim->axisYName = "Mouse Y";

    Input::WriteTouch(4, {200, 200}, TouchPhase::Began);
    Input::WriteTouch(9, {1000, 150}, TouchPhase::Began);
    Step();
    Input::WriteTouch(4, {200, 275}, TouchPhase::Moved);
    Input::WriteTouch(9, {925, 150}, TouchPhase::Moved);
    // Both moves land in one frame: 75 up for the left finger and 75 to the left for the right
    // one, half the range each.
    Step();
    ExpectNear(Axes(), {0, 0.5f}, "move");
    ExpectNear(Axes("Mouse X", "Mouse Y"), {-0.5f, 0}, "aim");

    // The first finger lifts: the aim finger is now first in the touch list, and the aim stick
    // still reads it, not the move stick's place.
    Input::WriteTouch(4, {200, 275}, TouchPhase::Ended);
    Input::WriteTouch(9, {1000, 225}, TouchPhase::Moved);
    // The first step handles the lifted finger, and the second lets the released stick write its
    // zeros.
    Step();
    Step();
    ExpectNear(Axes(), {0, 0}, "move let go");
    ExpectNear(Axes("Mouse X", "Mouse Y"), {0, 0.5f}, "aim follows its own finger");
    // The new finger has a lower id than the one still aiming. It lands at x = 260 and moves 60 to
    // the left, which gives -0.4, and the aim stick must not switch to it.
    Input::WriteTouch(2, {260, 200}, TouchPhase::Began);
    Step();
    Input::WriteTouch(2, {200, 200}, TouchPhase::Moved);
    Step();
    ExpectNear(Axes(), {-0.4f, 0}, "a new finger on the move stick");
    ExpectNear(Axes("Mouse X", "Mouse Y"), {0, 0.5f}, "aim unchanged by it");
}

// An object switched off while held gets no further frames in which to write zeros, so it has to
// clear its axes as it is hidden. Otherwise the last value, a full 1, would stay in place.
TEST_F(MobileControlsTest, AStickHiddenWhileHeldLetsGoOfItsAxes) {
    MobileMovementJoystick* stick = Stick("move", {0, 0, 500, 400}, {200, 200});
    Finger(0, {200, 200}, TouchPhase::Began);
    Finger(0, {200, 350}, TouchPhase::Moved);
    ExpectNear(Axes(), {0, 1}, "walking");
    stick->Object().SetActive(false);
    Step();
    ExpectNear(Axes(), {0, 0}, "the character does not walk on with a hidden stick");
    // The finger lifts while the stick is hidden, so the stick gets no release of its own. On its
    // return it must be idle with the knob at home, not waiting for the old finger.
    Finger(0, {200, 350}, TouchPhase::Ended);
    stick->Object().SetActive(true);
    Step();
    EXPECT_FALSE(stick->IsDragging());
    ExpectNear(Pivot(*stick->movementController), {200, 200}, "knob home");
}

// The press and release edges are seen one frame after the touch, whereas the held state is true
// at once. That is why a step comes before each check of an edge.
TEST_F(MobileControlsTest, ButtonHoldsItsNamedButtonUntilTheLastFingerLifts) {
    RectTransform* r = Element("reload", {1000, 300, 80, 80});
    auto* button = r->Object().AddComponent<MobileInputButton>();
    button->keyName = "Reload";
    Finger(0, {1040, 340}, TouchPhase::Began);
    EXPECT_TRUE(InputManager::GetButton("Reload"));
    EXPECT_FALSE(InputManager::GetButtonDown("Reload")) << "reported in the frame after the press";
    Step();
    EXPECT_TRUE(InputManager::GetButtonDown("Reload"));
    EXPECT_EQ(r->Object().GetComponent<Graphic>()->Tint().r, 0.7f) << "shown held";

    // The second finger lands before the first one lifts, so the button is never without a finger.
    // It must count its fingers; letting go at the first release would report an edge here.
    Finger(1, {1050, 350}, TouchPhase::Began);
    Finger(0, {1040, 340}, TouchPhase::Ended);
    Step();
    EXPECT_TRUE(InputManager::GetButton("Reload")) << "a second finger still holds it";
    EXPECT_FALSE(InputManager::GetButtonUp("Reload"));
    Finger(1, {1050, 350}, TouchPhase::Ended);
    Step();
    EXPECT_TRUE(InputManager::GetButtonUp("Reload"));
    EXPECT_FALSE(InputManager::GetButton("Reload"));
    EXPECT_EQ(r->Object().GetComponent<Graphic>()->Tint().r, 1.0f);

    Finger(2, {1040, 340}, TouchPhase::Began);
    // Disabling the component with a finger still down must give the release edge too, or the
    // named button would stay pressed.
    button->SetEnabled(false);
    Step();
    EXPECT_TRUE(InputManager::GetButtonUp("Reload")) << "hidden while held, it lets go";
}

// A swipe writes pixels travelled since the last frame, not a share of a range and not the
// distance from the landing point. A finger that rests therefore gives 0 although it is still
// down.
TEST_F(MobileControlsTest, SwipeWritesThePixelsMovedEachFrame) {
    auto* swipe = Element("swipe", {300, 200, 600, 400})->Object().AddComponent<MobileSwipeArea>();
    swipe->axisXName = "Mouse X";
    swipe->axisYName = "Mouse Y";
    swipe->ySensitivity = 0.5f;
    Finger(5, {500, 300}, TouchPhase::Began);
    ExpectNear(Axes("Mouse X", "Mouse Y"), {0, 0}, "landing moves nothing");
    Finger(5, {512, 310}, TouchPhase::Moved);
    ExpectNear(Axes("Mouse X", "Mouse Y"), {12, 5}, "12 right, 10 up at half sensitivity");
    Step();
    ExpectNear(Axes("Mouse X", "Mouse Y"), {0, 0}, "still in the next frame");
    Finger(5, {512, 310}, TouchPhase::Ended);
    EXPECT_FALSE(swipe->IsDragging());
    // Lifted while a finger elsewhere moves: nothing is written from it.
    Finger(6, {100, 100}, TouchPhase::Began);
    Finger(6, {150, 100}, TouchPhase::Moved);
    // Finger 6 starts at (100, 100), left of and below the area, so its 50 pixels of travel must
    // not reach the axes that the lifted finger had driven.
    ExpectNear(Axes("Mouse X", "Mouse Y"), {0, 0}, "another finger off the area");
}

TEST_F(MobileControlsTest, PinchWritesTheDistanceClosedThisFrame) {
    auto* pinch = Element("pinch", {200, 100, 800, 500})->Object().AddComponent<MobilePinchArea>();
    pinch->sensitivity = 0.5f;
    const auto zoom = [] { return InputManager::GetAxis("Mouse ScrollWheel", false); };
    Finger(0, {500, 300}, TouchPhase::Began);
    Finger(0, {520, 300}, TouchPhase::Moved);
    EXPECT_EQ(zoom(), 0) << "one finger does not pinch";
    Finger(1, {720, 300}, TouchPhase::Began);  // 200 apart
    // Both touches are written before the one step, so the gap goes from 200 to 180 within a
    // single frame. The 20 closed at a sensitivity of 0.5 writes 10.
    Input::WriteTouch(0, {530, 300}, TouchPhase::Moved);
    Input::WriteTouch(1, {710, 300}, TouchPhase::Moved);  // 180 apart
    Step();
    EXPECT_FLOAT_EQ(zoom(), 20 * 0.5f) << "closing is positive";
    // One finger moving is enough: the gap grows from 180 to 230, and 50 spread at half
    // sensitivity writes -25.
    Input::WriteTouch(0, {480, 300}, TouchPhase::Moved);
    Step();
    EXPECT_FLOAT_EQ(zoom(), -50 * 0.5f) << "spreading is negative";
    Step();
    EXPECT_EQ(zoom(), 0) << "still fingers";
    Finger(1, {710, 300}, TouchPhase::Ended);
    EXPECT_EQ(pinch->Pointers(), (std::vector<int32_t>{0}));
    // The remaining finger moves 80 pixels, yet the zoom stays 0, because a single pointer has no
    // distance to compare with.
    Input::WriteTouch(0, {400, 300}, TouchPhase::Moved);
    Step();
    EXPECT_EQ(zoom(), 0);
}

TEST_F(MobileControlsTest, CombinedAreaSwipesWithOneFingerAndPinchesWithTwo) {
    SceneObject& o = Element("camera", {200, 100, 800, 500})->Object();
    auto* swipe = o.AddComponent<MobileSwipeArea>();
    swipe->axisXName = "Mouse X";
    swipe->axisYName = "Mouse Y";
    auto* pinch = o.AddComponent<MobilePinchArea>();
    // The combined area decides which of the two components on the same object is enabled, by the
    // number of fingers on it: one leaves the pinch off, two turn it on.
    auto* area = o.AddComponent<MobileSwipeAndPinchArea>();
    const auto zoom = [] { return InputManager::GetAxis("Mouse ScrollWheel", false); };

    Finger(0, {400, 300}, TouchPhase::Began);
    Finger(0, {410, 300}, TouchPhase::Moved);
    ExpectNear(Axes("Mouse X", "Mouse Y"), {10, 0}, "one finger swipes");
    EXPECT_FALSE(pinch->Enabled());

    Finger(1, {610, 300}, TouchPhase::Began);
    EXPECT_EQ(area->PointerCount(), 2);
    // The gap closes from 610 - 410 = 200 to 590 - 410 = 180, and the default sensitivity writes
    // the 20 unchanged.
    Input::WriteTouch(1, {590, 300}, TouchPhase::Moved);
    Step();
    EXPECT_TRUE(pinch->Enabled()) << "two fingers pinch";
    EXPECT_FLOAT_EQ(zoom(), 20);
    EXPECT_EQ(swipe->PointerId(), 0) << "the second finger does not take the swipe";

    // The swiping finger lifts: the pinch stops, writing 0, and the swipe goes on with the other.
    Finger(0, {410, 300}, TouchPhase::Ended);
    // The extra frame lets the area switch back to swiping after the release. The pinch must write
    // 0 as it stops, since the scroll axis would otherwise keep its last value.
    Step();
    EXPECT_FALSE(pinch->Enabled());
    EXPECT_EQ(zoom(), 0) << "no zoom left running";
    EXPECT_TRUE(swipe->IsDragging());
    Finger(1, {590, 330}, TouchPhase::Moved);
    ExpectNear(Axes("Mouse X", "Mouse Y"), {0, 30}, "the remaining finger swipes");

    Finger(1, {590, 330}, TouchPhase::Ended);
    EXPECT_FALSE(swipe->IsDragging());
    // A finger left in the list would be paired with the next one to land. The new pinch closes
    // from 200 to 180, and only its own two fingers give 20.
    EXPECT_TRUE(pinch->Pointers().empty()) << "the last finger leaves the pinch's list too";
    Finger(2, {400, 300}, TouchPhase::Began);
    Finger(3, {600, 300}, TouchPhase::Began);
    Input::WriteTouch(3, {580, 300}, TouchPhase::Moved);
    Step();
    EXPECT_FLOAT_EQ(zoom(), 20) << "the next pinch reads its own two fingers";
}

TEST_F(MobileControlsTest, DoubleClickWithinTheDelayRaisesOnce) {
    auto* d = Element("double", {100, 100, 100, 100})->Object().AddComponent<ButtonDoubleClickEvent>();
    int raised = 0;
    d->doubleClickEvent.Add([&] { ++raised; });
    const auto tap = [&](double seconds) {
        // Adding 0.5 before the cast rounds to the nearest whole frame, so that a quotient such as
        // 1.3 / 0.1 cannot lose a frame to floating-point error. The press and the release then
        // take one frame each.
        FrameLoop::StepFrames(static_cast<int>(seconds / 0.1 + 0.5), 0.1f);
        Finger(0, {150, 150}, TouchPhase::Began);
        Finger(0, {150, 150}, TouchPhase::Ended);
    };
    tap(0);
    tap(0.2);  // 0.4 s after the first press, counting the two frames of each tap
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(d->Clicked(), 0);
    tap(1);
    // From press to press there are 15 frames: the release of the previous tap, 13 idle ones and
    // the new press, which makes 1.5 s.
    tap(1.3);  // 1.5 s apart
    EXPECT_EQ(raised, 1) << "too slow";
    EXPECT_EQ(d->Clicked(), 0) << "the second press starts over";
}

TEST_F(MobileControlsTest, PressedEventIsRaisedEveryFrameWhileHeld) {
    auto* held = Element("hold", {100, 100, 100, 100})->Object().AddComponent<ButtonPressedEvent>();
    int raised = 0;
    held->pressedEvent.Add([&] { ++raised; });
    Finger(0, {150, 150}, TouchPhase::Began);
    Step();
    Step();
    // One for the frame of the press and one for each of the two steps. The release ends it at
    // once, and the count stays at 3.
    EXPECT_EQ(raised, 3);
    Finger(0, {150, 150}, TouchPhase::Ended);
    Step();
    EXPECT_EQ(raised, 3);
}

// The offset (0, 2, 1) is kept in world axes. With the parent at (5, 0, 5) the bar stands at (5,
// 2, 6); turned by the parent's 90 degrees, the offset would put it at z = 5 instead.
TEST_F(MobileControlsTest, DirectionControlKeepsAWorldOffsetAndOrientation) {
    SceneObject* parent = SceneObject::Create("character");
    SceneObject* bar = SceneObject::Create("bar", &parent->GetTransform());
    bar->GetTransform().SetLocalPosition({0, 2, 1});
    bar->AddComponent<UIDirectionControl>();
    // One frame runs while the parent is still unmoved and unturned, so the offset and orientation
    // to be kept are those of the starting pose.
    Step();
    parent->GetTransform().SetPositionAndRotation({5, 0, 5}, Quaternion::Euler(0, 90, 0));
    Step();
    const Vector3 p = bar->GetTransform().Position();
    EXPECT_NEAR(p.x, 5, 1e-4f);
    EXPECT_NEAR(p.y, 2, 1e-4f);
    EXPECT_NEAR(p.z, 6, 1e-4f) << "the offset does not turn with the parent";
    EXPECT_NEAR(bar->GetTransform().EulerAngles().y, 0, 1e-3f) << "nor does the element";
}

}  // namespace
}  // namespace arena
