#pragma once
// A screen of 800 x 600 pixels, a canvas on it, and helpers that build elements and drive the
// pointers through the device input state.

#include <string>

#include "engine/app/frame_loop.h"
#include "engine/input/input.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/engine_test.h"

namespace arena::testing {

class UiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Canvas::SetScreenSize({800, 600});
    }

    static Canvas* MakeCanvas(int sortOrder = 0, const std::string& name = "canvas") {
        SceneObject* o = SceneObject::Create(name);
        o->AddComponent<RectTransform>();
        auto* c = o->AddComponent<Canvas>();
        c->sortOrder = sortOrder;
        return c;
    }

    /// An element at a fixed rectangle of its parent (anchors and pivot at the bottom left).
    static RectTransform* Element(const SceneComponent& parent, const std::string& name, Rect r) {
        SceneObject* o = SceneObject::Create(name, &parent.GetTransform());
        auto* rect = o->AddComponent<RectTransform>();
        rect->SetAnchors({0, 0}, {0, 0});
        rect->SetPivot({0, 0});
        rect->SetSizeDelta(r.Size());
        rect->SetAnchoredPosition(r.Position());
        return rect;
    }

    /// An element with a component T (a graphic or widget) added after its RectTransform.
    template <typename T>
    static T* Add(const SceneComponent& parent, const std::string& name, Rect r) {
        return Element(parent, name, r)->Object().template AddComponent<T>();
    }

    static void Step() { FrameLoop::StepFrames(1, 1.0f / 60); }

    /// Moves the mouse and sets its left button, then runs a frame.
    static void Mouse(Vector2 position, bool down) {
        Input::SetMousePosition(position);
        Input::SetMouseButton(0, down);
        Step();
    }
    static void Click(Vector2 position) {
        Mouse(position, true);
        Mouse(position, false);
    }
};

}  // namespace arena::testing
