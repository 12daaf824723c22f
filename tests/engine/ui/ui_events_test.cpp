/*
 * Drives mouse and touch input through whole frames and compares the resulting events, hits and
 * focus changes with exact expectations. Tests place elements at fixed rectangles, write input
 * state, run a step that dispatches it, then take the lines that the recorders appended to one
 * shared log. Checks that need no events ask the raycast directly. A focus probe notes keyboard
 * changes, and a disc graphic counts its mesh builds and hit tests, which shows when a mesh is
 * reused or a hit test is skipped. The log is static, so it is cleared before each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/base/log.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_mask.h"
#include "tests/engine/ui/ui_fixture.h"

namespace arena {

/// Writes every pointer event it gets to one shared log as "name:event:pointer".
class PointerRecorder : public SceneComponent,
                        public PointerDownHandler,
                        public PointerUpHandler,
                        public PointerClickHandler,
                        public PointerEnterHandler,
                        public PointerExitHandler,
                        public BeginDragHandler,
                        public DragHandler,
                        public EndDragHandler {
    ARENA_OBJECT(PointerRecorder, SceneComponent)
public:
    // One list for all recorders keeps the order of events across different targets, which
    // separate lists would lose. It outlives a single test, so SetUp has to clear it.
    static std::vector<std::string>& Log() {
        static std::vector<std::string> log;
        return log;
    }
    bool deactivateOnDown = false;

    void OnPointerDown(const PointerEvent& e) override {
        Write("down", e);
        // The event is written before the object goes inactive, so the log still shows the press
        // that caused it.
        if (deactivateOnDown) Object().SetActive(false);
    }
    void OnPointerUp(const PointerEvent& e) override { Write("up", e); }
    void OnPointerClick(const PointerEvent& e) override { Write("click", e); }
    void OnPointerEnter(const PointerEvent& e) override { Write("enter", e); }
    void OnPointerExit(const PointerEvent& e) override { Write("exit", e); }
    void OnBeginDrag(const PointerEvent& e) override { Write("begin", e); }
    void OnDrag(const PointerEvent& e) override { Write("drag", e); }
    void OnEndDrag(const PointerEvent& e) override { Write("end", e); }

private:
    void Write(const char* what, const PointerEvent& e) {
        // A press by finger 0 on "a" reads "a:down:0". The mouse shows up in the expectations as
        // pointer -1.
        Log().push_back(Object().Name() + ":" + what + ":" + std::to_string(e.pointerId));
    }
};
ARENA_REGISTER(PointerRecorder)

class FocusProbe : public SceneComponent, public KeyboardFocusable, public PointerDownHandler {
    ARENA_OBJECT(FocusProbe, SceneComponent)
public:
    // Gets one entry per notification, so a needless loss and regain of focus would show as extra
    // entries and not just as the same final state.
    std::vector<bool> changes;
    void OnKeyboardFocus(bool focused) override { changes.push_back(focused); }
    void OnPointerDown(const PointerEvent&) override {}
};
ARENA_REGISTER(FocusProbe)

namespace testing {
namespace {

using Strings = std::vector<std::string>;

class UiEventsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        PointerRecorder::Log().clear();
        canvas = MakeCanvas();
    }
    /// An image with a recorder at `r` under `parent`.
    PointerRecorder* Target(const SceneComponent& parent, const std::string& name, Rect r) {
        auto* image = Add<Image>(parent, name, r);
        // The image gives the raycast something to hit; the recorder on the same object only
        // receives the events.
        return image->Object().AddComponent<PointerRecorder>();
    }
    // Copies the log and then empties it, so each comparison covers only what happened since the
    // previous take. Calling it without using the result discards events a test does not care
    // about.
    static Strings TakeLog() {
        Strings out = PointerRecorder::Log();
        PointerRecorder::Log().clear();
        return out;
    }
    // Only writes the device state; events follow at the next Step. Several touches written before
    // one Step therefore arrive in the same frame.
    static void Touch(int finger, Vector2 p, TouchPhase phase) { Input::WriteTouch(finger, p, phase); }
    // Asks the raycast at once, without a frame and without producing events, so it can be used
    // between changes to the hierarchy.
    static std::string NameAt(Vector2 p) {
        SceneObject* o = EventSystem::Raycast(p);
        return o ? o->Name() : "nothing";
    }
    Canvas* canvas = nullptr;
};

TEST_F(UiEventsTest, TheTopmostTargetInDrawOrderIsHit) {
    Target(*canvas, "back", {0, 0, 400, 400});
    RectTransform* panel = Add<Image>(*canvas, "panel", {100, 100, 200, 200})->Rect();
    Target(*panel, "child", {0, 0, 50, 50});         // at 100..150 on screen
    Target(*canvas, "later", {250, 250, 100, 100});  // a later sibling covers the panel's corner
    Canvas* overlay = MakeCanvas(1, "overlay");
    Target(*overlay, "popup", {0, 300, 100, 100});

    struct Case {
        Vector2 point;
        const char* hit;
    };
    // Several points lie in overlapping rectangles. At 120,120 "back", "panel" and "child" all
    // match and the child wins; at 280,280 the panel, which reaches 300, loses to the later
    // sibling that starts at 250. The point 400,200 sits exactly on the right edge of "back" and
    // misses it.
    const Case cases[] = {
        {{10, 10}, "back"},   {{120, 120}, "child"},   {{200, 200}, "panel"},   {{280, 280}, "later"},
        {{50, 350}, "popup"}, {{500, 500}, "nothing"}, {{400, 200}, "nothing"},  // maximum edges are outside
    };
    for (const Case& c : cases) EXPECT_EQ(NameAt(c.point), c.hit) << c.point.x << "," << c.point.y;

    // No step runs between this change and the checks, so the new order must already apply to both
    // the raycast and the draw list.
    overlay->sortOrder = -1;
    EXPECT_EQ(NameAt({50, 350}), "back") << "a lower sort order draws, and is hit, underneath";
    const auto& list = Canvas::DrawList();
    // Four graphics on the first canvas plus the popup make five. Draw orders count from zero, so
    // the last one has 4.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list.front()->Object().Name(), "popup");
    EXPECT_EQ(list.back()->Object().Name(), "later");
    EXPECT_EQ(list.back()->DrawOrder(), 4);

    overlay->sortOrder = 1;
    // Disabling the canvas takes its four graphics out of the list and leaves the popup. A graphic
    // that is not drawn reports a draw order of -1.
    canvas->SetEnabled(false);  // how a hidden character's overhead bars go
    EXPECT_EQ(Canvas::DrawList().size(), 1u);
    EXPECT_EQ(NameAt({10, 10}), "nothing");
    EXPECT_EQ(World::Get().FindObject("back")->GetComponent<Image>()->DrawOrder(), -1);
}

TEST_F(UiEventsTest, RaycastTargetsBlockWhatLiesUnderThemUnlessTheirGroupLetsThrough) {
    auto* button = Add<Image>(*canvas, "button", {0, 0, 100, 100})->Object().AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    auto* cover = Add<Image>(*canvas, "cover", {0, 0, 100, 100});

    Click({50, 50});
    EXPECT_EQ(clicks, 0) << "a raycast target without handlers still hides the button";
    cover->SetRaycastTarget(false);
    Click({50, 50});
    EXPECT_EQ(clicks, 1);
    cover->SetRaycastTarget(true);
    auto* group = cover->Object().AddComponent<CanvasGroup>();
    group->blocksPointer = false;
    Click({50, 50});
    EXPECT_EQ(clicks, 2) << "a group that does not block lets the pointer through";

    // A mask clips the pointer too: the part of a child outside its viewport is not hit.
    RectTransform* viewport = Add<Image>(*canvas, "viewport", {200, 0, 100, 100})->Rect();
    viewport->Object().AddComponent<RectMask>();
    // The item covers y from 50 to 150 on screen and the viewport ends at 100. So y 90 is inside
    // both, while y 120 is inside the item but cut off by the mask.
    Target(*viewport, "item", {0, 50, 100, 100});
    EXPECT_EQ(NameAt({250, 90}), "item");
    EXPECT_EQ(NameAt({250, 120}), "nothing");
    EXPECT_EQ(RectMask::ClipRectOf(*World::Get().FindObject("item")), (Rect{200, 0, 100, 100}));
}

TEST_F(UiEventsTest, NestedCanvasGroupsCombine) {
    RectTransform* outer = Element(*canvas, "outer", {0, 0, 400, 400});
    RectTransform* inner = Element(*outer, "inner", {0, 0, 400, 400});
    auto* image = Add<Image>(*inner, "image", {0, 0, 100, 100});
    auto* button = image->Object().AddComponent<Button>();
    auto* a = outer->Object().AddComponent<CanvasGroup>();
    auto* b = inner->Object().AddComponent<CanvasGroup>();
    struct Case {
        float alphaA, alphaB;
        bool interactableA, interactableB, blocksA, blocksB;
        float alpha;
        bool interactable, hit;
    };
    // Alphas multiply, as in 0.5 * 0.5 = 0.25, while the two flags need the agreement of both
    // groups. The rows switch off one flag in one group at a time, which shows that neither the
    // outer nor the inner group can override the other. Being non-interactable does not stop the
    // hit, only blocksPointer does.
    const Case cases[] = {
        {1, 1, true, true, true, true, 1, true, true},
        {0.5f, 0.5f, true, true, true, true, 0.25f, true, true},
        {1, 0.2f, false, true, true, true, 0.2f, false, true},
        {1, 1, true, false, true, true, 1, false, true},
        {1, 1, true, true, false, true, 1, true, false},
        {1, 1, true, true, true, false, 1, true, false},
    };
    for (const Case& c : cases) {
        a->alpha = c.alphaA;
        b->alpha = c.alphaB;
        a->interactable = c.interactableA;
        b->interactable = c.interactableB;
        a->blocksPointer = c.blocksA;
        b->blocksPointer = c.blocksB;
        SCOPED_TRACE(::testing::Message() << c.alphaA << " " << c.alphaB << " " << c.interactableA
                                          << c.interactableB << c.blocksA << c.blocksB);
        EXPECT_FLOAT_EQ(image->RenderColor().a, c.alpha);
        EXPECT_EQ(button->IsInteractable(), c.interactable);
        EXPECT_EQ(EventSystem::Raycast({50, 50}) != nullptr, c.hit);
    }
    a->SetEnabled(false);
    b->SetEnabled(false);
    EXPECT_FLOAT_EQ(image->RenderColor().a, 1) << "disabled groups say nothing";
}

TEST_F(UiEventsTest, EachPointerKeepsItsPressAndDragTargets) {
    Target(*canvas, "a", {0, 0, 100, 100});
    Target(*canvas, "b", {200, 0, 100, 100});
    // Sets the distance that separates a tap from a drag. The crossing moves below cover about 200
    // pixels and exceed it; the later shift of 2 pixels does not.
    EventSystem::SetDragThreshold(5);
    Touch(0, {50, 50}, TouchPhase::Began);
    Touch(1, {250, 50}, TouchPhase::Began);
    Step();
    // Events come pointer by pointer: everything for finger 0, then everything for finger 1.
    EXPECT_EQ(TakeLog(), (Strings{"a:enter:0", "a:down:0", "b:enter:1", "b:down:1"}));

    // The fingers cross over: their drags stay with what they pressed.
    Touch(0, {250, 60}, TouchPhase::Moved);
    Touch(1, {50, 60}, TouchPhase::Moved);
    Step();
    // Hover follows the finger while the drag stays with the pressed target, so finger 0 enters
    // "b" and still drags "a". The frame that passes the threshold sends both begin and drag.
    EXPECT_EQ(TakeLog(), (Strings{"a:exit:0", "b:enter:0", "a:begin:0", "a:drag:0", "b:exit:1", "a:enter:1",
                                  "b:begin:1", "b:drag:1"}));
    Touch(0, {250, 60}, TouchPhase::Ended);
    Touch(1, {50, 60}, TouchPhase::Ended);
    Step();
    EXPECT_EQ(TakeLog(), (Strings{"a:up:0", "a:end:0", "b:exit:0", "b:up:1", "b:end:1", "a:exit:1"}))
        << "released over the other target: up and end go to the pressed one, and nothing clicks";

    // Two taps at once click their own targets.
    Touch(0, {50, 50}, TouchPhase::Began);
    Touch(1, {250, 50}, TouchPhase::Began);
    Step();
    TakeLog();
    // Only finger 1 lifts. Finger 0 stays down without moving and must add nothing to the log.
    Touch(1, {250, 50}, TouchPhase::Ended);
    Step();
    EXPECT_EQ(TakeLog(), (Strings{"b:up:1", "b:click:1", "b:exit:1"}));
    // The finger is still over its pressed target and moved only 2 pixels, within the threshold,
    // so the cancelled phase alone accounts for the missing click.
    Touch(0, {52, 50}, TouchPhase::Canceled);
    Step();
    EXPECT_EQ(TakeLog(), (Strings{"a:up:0", "a:exit:0"})) << "a cancelled touch does not click";
}

TEST_F(UiEventsTest, MouseHoverClicksAndOverUiFollowTheHierarchy) {
    RectTransform* parent = Target(*canvas, "parent", {0, 0, 200, 200})->GetComponent<RectTransform>();
    Target(*parent, "child", {0, 0, 50, 50});
    Mouse({20, 20}, false);
    EXPECT_EQ(TakeLog(), (Strings{"parent:enter:-1", "child:enter:-1"}))
        << "entering a child enters its parents";
    EXPECT_TRUE(EventSystem::IsPointerOverUi());
    // This point has left the child, which ends at 50, but is still inside the parent, so only the
    // child gets an exit.
    Mouse({100, 100}, false);
    EXPECT_EQ(TakeLog(), (Strings{"child:exit:-1"}));
    Mouse({500, 500}, false);
    EXPECT_EQ(TakeLog(), (Strings{"parent:exit:-1"}));
    EXPECT_FALSE(EventSystem::IsPointerOverUi());
    EXPECT_FALSE(EventSystem::IsPointerOverUi(3)) << "an unknown pointer is over nothing";

    // Pressed and released between two frames: one click.
    Input::SetMousePosition({20, 20});
    // Both writes happen before the step, so the final state alone looks like no press at all. The
    // down and up must still reach the child in that one frame.
    Input::SetMouseButton(0, true);
    Input::SetMouseButton(0, false);
    Step();
    EXPECT_EQ(TakeLog(), (Strings{"parent:enter:-1", "child:enter:-1", "child:down:-1", "child:up:-1",
                                  "child:click:-1"}));
    // Pressed on the child, released on its parent: no click for anyone.
    Mouse({20, 20}, true);
    Mouse({150, 150}, false);
    // There is no enter at the press because the mouse already rested on the child. Move and
    // release fall in one frame, so exit, begin, drag, up and end arrive together, and the parent,
    // hovered throughout, logs nothing.
    EXPECT_EQ(TakeLog(), (Strings{"child:down:-1", "child:exit:-1", "child:begin:-1", "child:drag:-1",
                                  "child:up:-1", "child:end:-1"}));
}

TEST_F(UiEventsTest, ATargetThatGoesAwayDuringItsPressGetsNothingMore) {
    PointerRecorder* a = Target(*canvas, "a", {0, 0, 100, 100});
    a->deactivateOnDown = true;
    Touch(0, {50, 50}, TouchPhase::Began);
    Step();
    Touch(0, {70, 50}, TouchPhase::Moved);
    Step();
    Touch(0, {70, 50}, TouchPhase::Ended);
    Step();
    // The move and the release after the deactivation leave no trace: no drag, no up and not even
    // an exit.
    EXPECT_EQ(TakeLog(), (Strings{"a:enter:0", "a:down:0"}));
    a->Object().SetActive(true);
    a->deactivateOnDown = false;
    PointerRecorder* b = Target(*canvas, "b", {200, 0, 100, 100});
    Touch(0, {250, 50}, TouchPhase::Began);
    Step();
    // A frame runs between the destruction and the release, so the event system has to cope with a
    // pressed and hovered target that no longer exists.
    World::Get().Destroy(&b->Object());
    Step();
    Touch(0, {250, 50}, TouchPhase::Ended);
    Step();
    EXPECT_EQ(TakeLog(), (Strings{"b:enter:0", "b:down:0"}));
}

TEST_F(UiEventsTest, APressGivesTheKeyboardToAFieldAndTakesItAway) {
    auto* field = Add<Image>(*canvas, "field", {0, 0, 100, 30})->Object().AddComponent<FocusProbe>();
    // A plain image without a focus handler: pressing it is what takes the keyboard away from the
    // field.
    Add<Image>(*canvas, "elsewhere", {200, 0, 100, 30});
    EXPECT_FALSE(EventSystem::IsTextInputFocused());
    Click({50, 15});
    EXPECT_EQ(EventSystem::KeyboardFocus(), field);
    EXPECT_TRUE(EventSystem::IsTextInputFocused());
    Click({50, 15});
    EXPECT_EQ(field->changes, (std::vector<bool>{true})) << "pressing the focused field keeps it";
    Click({250, 15});
    EXPECT_EQ(EventSystem::KeyboardFocus(), nullptr);
    EXPECT_EQ(field->changes, (std::vector<bool>{true, false}));

    EventSystem::SetKeyboardFocus(field);
    // Hiding the field sends no step first, so the focus query itself must take the inactive
    // object into account.
    field->Object().SetActive(false);
    EXPECT_FALSE(EventSystem::IsTextInputFocused()) << "a hidden field has no keyboard";
    // Capture starts right before the rejected call, so the single expected line belongs to that
    // call. The rejected call also leaves nothing focused.
    LogCapture log;
    EventSystem::SetKeyboardFocus(canvas);
    EXPECT_EQ(EventSystem::KeyboardFocus(), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("Canvas cannot take the keyboard"), std::string::npos);
}

}  // namespace
}  // namespace testing
}  // namespace arena

namespace arena {

/// A graphic that builds its own mesh: a fan of `segments` triangles, hit only inside the disc.
class TestDisc : public Graphic {
    ARENA_OBJECT(TestDisc, Graphic)
public:
    // Changing this does not rebuild the mesh by itself; SetVerticesDirty must follow before the
    // new count shows.
    int segments = 8;
    int populated = 0;
    // Mutable because HitTest is const and still has to count its calls.
    mutable int hitTests = 0;
    bool HitTest(Vector2 p) const override {
        ++hitTests;
        // The type is qualified because Rect is also the name of a member function here, which
        // would hide it.
        const arena::Rect r = LaidOutRect()->ScreenRectAsLaidOut();
        // For the 100 x 100 disc the radius is 50. The point 5,5 is about 63.6 from the centre, so
        // it is refused although it lies inside the rectangle.
        return (p - r.Center()).Magnitude() <= r.width / 2;
    }

protected:
    void OnPopulateMesh(UiMesh& mesh) override {
        ++populated;
        const float radius = Rect()->LocalRect().width / 2;
        const uint32_t hub = mesh.AddVertex({}, GetColor(), {0.5f, 0.5f});
        // Runs one step past the last segment so that the rim ends at the angle where it began and
        // the fan closes. Eight segments give one hub, nine rim vertices and eight triangles. Each
        // triangle joins the hub to the previous and the current rim vertex, so none is added at i
        // = 0, and the indices rely on the rim vertices following the hub directly.
        for (int i = 0; i <= segments; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
            mesh.AddVertex({radius * std::cos(a), radius * std::sin(a)}, GetColor());
            if (i > 0)
                mesh.AddTriangle(hub, hub + static_cast<uint32_t>(i), hub + static_cast<uint32_t>(i) + 1);
        }
    }
};
ARENA_REGISTER(TestDisc)

namespace testing {
namespace {

TEST_F(UiEventsTest, AGraphicWithItsOwnMeshRefinesItsHitAndRebuildsWhenMarked) {
    Target(*canvas, "under", {0, 0, 100, 100});
    auto* disc = Add<TestDisc>(*canvas, "disc", {0, 0, 100, 100});
    EXPECT_EQ(NameAt({50, 50}), "disc");
    EXPECT_EQ(NameAt({5, 5}), "under") << "the corner is outside the disc";
    EXPECT_EQ(disc->Mesh().TriangleCount(), 8);
    // The result is dropped on purpose: asking again must not populate the mesh a second time.
    disc->Mesh();
    EXPECT_EQ(disc->populated, 1);
    disc->segments = 16;
    EXPECT_EQ(disc->Mesh().TriangleCount(), 8) << "not marked: the old mesh";
    disc->SetVerticesDirty();
    EXPECT_EQ(disc->Mesh().TriangleCount(), 16);
    // Four calls to Mesh led to two builds, the first one and the one after marking.
    EXPECT_EQ(disc->populated, 2);
}

TEST_F(UiEventsTest, AHeadlessProcessHasNoPointerAndTestsNoTarget) {
    auto* disc = Add<TestDisc>(*canvas, "disc", {0, 0, 100, 100});
    disc->Object().AddComponent<PointerRecorder>();
    Mouse({50, 50}, false);
    EXPECT_EQ(TakeLog(), (Strings{"disc:enter:-1"})) << "with a pointing device the mouse is a pointer";
    // Shows that the counter does move when there is a pointer, which gives the later check for
    // zero its meaning.
    EXPECT_GT(disc->hitTests, 0);

    Application::SetHeadless(true);
    Mouse({50, 50}, true);
    EXPECT_EQ(TakeLog(), (Strings{"disc:exit:-1"})) << "the pointer it had ends; no press";
    EXPECT_FALSE(EventSystem::IsAnyPointerOverUi());
    // Counting restarts here, so only the frames with both touch and mouse input in headless mode
    // are measured.
    disc->hitTests = 0;
    Input::WriteTouch(0, {50, 50}, TouchPhase::Began);
    Mouse({60, 60}, false);
    Input::WriteTouch(0, {50, 50}, TouchPhase::Ended);
    Mouse({50, 50}, false);
    EXPECT_EQ(disc->hitTests, 0) << "no ray through the canvases";
    EXPECT_EQ(TakeLog(), Strings{});

    Application::SetHeadless(false);
    // The button was released during the headless frames, so this is a fresh press. The pointer
    // had ended, so it enters the disc again before the down.
    Mouse({50, 50}, true);
    EXPECT_EQ(TakeLog(), (Strings{"disc:enter:-1", "disc:down:-1"}));
}

}  // namespace
}  // namespace testing
}  // namespace arena
