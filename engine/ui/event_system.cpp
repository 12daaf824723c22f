/*
 * Turns the input snapshot into pointer events on scene objects, once per Process call. For each
 * touch, or else the mouse, it updates a stored pointer state, raycasts the canvas draw list,
 * sends hover changes and then handles drag, press and release. Handlers are looked for from the
 * hit object up through its parents, and an event reaches the enabled ones on the object found. A
 * press stores its targets in the pointer state, and later drag, up and end events go to those
 * rather than to what then lies under the pointer. Keyboard focus is kept beside the pointers and
 * follows each press.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/base/static_reset.h"
#include "engine/input/input.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"

namespace arena {
namespace {

struct PointerState {
    int id = 0;
    bool seen = false;     ///< reported by the device this frame
    bool started = false;  ///< has a position from an earlier frame
    bool pressed = false;
    bool dragging = false;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    Ref<SceneObject> hit;
    std::vector<Ref<SceneObject>> hovered;  ///< the hit and its parents, entered
    Ref<SceneObject> pressTarget;
    Ref<SceneObject> clickTarget;
    Ref<SceneObject> dragTarget;
};

struct State {
    std::vector<PointerState> pointers;
    float dragThreshold = 10;
    bool mouseEnabled = true;
    Ref<SceneComponent> focus;
};

// Built on first use, so static initialisers elsewhere can reach it whatever order they run in.
State& S() {
    static State s;
    return s;
}

class UiEventSystem final : public EngineSystem {
public:
    void PollInput() override { EventSystem::Process(); }
};

[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { EventSystem::ResetForTests(); });

SceneObject* ParentOf(SceneObject* o) {
    Transform* p = o->GetTransform().Parent();
    return p ? &p->Object() : nullptr;
}

// A disabled component does not count, so FindHandlerObject goes on to the parents past an object
// whose only H is disabled.
template <typename H>
bool HasHandler(const SceneObject& o) {
    for (const auto& c : o.Components())
        if (c->IsActiveAndEnabled() && dynamic_cast<H*>(c.get())) return true;
    return false;
}

/// The nearest object from `start` upwards with an enabled H.
template <typename H>
SceneObject* FindHandlerObject(SceneObject* start) {
    for (SceneObject* o = start; o; o = ParentOf(o))
        if (HasHandler<H>(*o)) return o;
    return nullptr;
}

/// Calls every enabled H of `target`. Handlers found first: a handler may add or remove
/// components, and one destroyed or disabled by an earlier one is skipped.
template <typename H, typename F>
void Send(SceneObject* target, F&& call) {
    if (!target || !target->ActiveInHierarchy()) return;
    std::vector<Ref<SceneComponent>> found;
    for (const auto& c : target->Components())
        if (c->IsActiveAndEnabled() && dynamic_cast<H*>(c.get())) found.emplace_back(c.get());
    for (const auto& r : found)
        if (SceneComponent* c = r.Get(); c && c->IsActiveAndEnabled()) call(*dynamic_cast<H*>(c));
}

// A snapshot: handlers keep seeing these values even when the pointer state changes while they
// run. Callers therefore choose with care whether to build it before or after they change the
// state.
PointerEvent MakeEvent(const PointerState& p) {
    PointerEvent e;
    e.pointerId = p.id;
    e.position = p.position;
    e.delta = p.delta;
    e.pressPosition = p.pressed ? p.pressPosition : p.position;
    e.hit = p.hit.Get();
    e.pressTarget = p.pressTarget.Get();
    e.dragging = p.dragging;
    return e;
}

// Compares the old chain of entered objects with the new one and tells only the difference. Going
// from C (inside B inside A) to D (inside A) sends exit to C, then B, then enter to D; A hears
// nothing. Exits run child first, enters parent first. With `leaving` the new chain is empty, so
// all that were entered get an exit.
void UpdateHover(PointerState& p, bool leaving) {
    std::vector<SceneObject*> chain;
    if (!leaving)
        for (SceneObject* o = p.hit.Get(); o; o = ParentOf(o)) chain.push_back(o);
    std::vector<SceneObject*> old;
    for (const auto& r : p.hovered)
        if (SceneObject* o = r.Get()) old.push_back(o);
    const PointerEvent e = MakeEvent(p);
    // The new chain is stored before any handler runs, so the state already describes the new
    // hover during the calls.
    p.hovered.clear();
    for (SceneObject* o : chain) p.hovered.emplace_back(o);
    for (SceneObject* o : old)
        if (std::find(chain.begin(), chain.end(), o) == chain.end())
            Send<PointerExitHandler>(o, [&](PointerExitHandler& h) { h.OnPointerExit(e); });
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (std::find(old.begin(), old.end(), *it) == old.end())
            Send<PointerEnterHandler>(*it, [&](PointerEnterHandler& h) { h.OnPointerEnter(e); });
}

// A press where neither the hit nor a parent is focusable passes null and so takes the keyboard
// from its holder.
void SetFocusFromPress(SceneObject* hit) {
    SceneObject* o = FindHandlerObject<KeyboardFocusable>(hit);
    SceneComponent* target = nullptr;
    if (o)
        for (const auto& c : o->Components())
            if (c->IsActiveAndEnabled() && dynamic_cast<KeyboardFocusable*>(c.get())) {
                target = c.get();
                break;
            }
    EventSystem::SetKeyboardFocus(target);
}

void Press(PointerState& p) {
    p.pressed = true;
    p.dragging = false;
    p.pressPosition = p.position;
    SceneObject* hit = p.hit.Get();
    SetFocusFromPress(hit);
    SceneObject* down = FindHandlerObject<PointerDownHandler>(hit);
    SceneObject* click = FindHandlerObject<PointerClickHandler>(hit);
    // A widget that only handles clicks still becomes the press target. UpdateDrag withdraws the
    // click only when there is a press target other than the drag target, so without the fallback
    // a click-only button in a draggable list would still click after the list was dragged.
    p.pressTarget.Reset(down ? down : click);
    p.clickTarget.Reset(click);
    p.dragTarget.Reset(FindHandlerObject<DragHandler>(hit));
    const PointerEvent e = MakeEvent(p);
    Send<PointerDownHandler>(down, [&](PointerDownHandler& h) { h.OnPointerDown(e); });
}

void Release(PointerState& p, bool canceled) {
    if (!p.pressed) return;
    SceneObject* clickHere = FindHandlerObject<PointerClickHandler>(p.hit.Get());
    // The nearest click handler under the pointer must be the one found at press time. Pressing a
    // button's label and releasing over its icon clicks; releasing outside the button does not.
    const bool click = !canceled && clickHere && p.clickTarget.Get() == clickHere;
    const bool dragging = p.dragging;
    SceneObject* dragTarget = p.dragTarget.Get();
    // Built before the fields below are cleared, so the up, click and end-drag handlers still get
    // the press position, press target and dragging flag.
    const PointerEvent e = MakeEvent(p);
    p.pressed = false;
    p.dragging = false;
    SceneObject* pressTarget = p.pressTarget.Get();
    p.pressTarget.Reset();
    p.clickTarget.Reset();
    p.dragTarget.Reset();
    Send<PointerUpHandler>(pressTarget, [&](PointerUpHandler& h) { h.OnPointerUp(e); });
    if (click) Send<PointerClickHandler>(clickHere, [&](PointerClickHandler& h) { h.OnPointerClick(e); });
    if (dragging) Send<EndDragHandler>(dragTarget, [&](EndDragHandler& h) { h.OnEndDrag(e); });
}

void UpdateDrag(PointerState& p) {
    SceneObject* target = p.dragTarget.Get();
    if (!target) return;
    if (!p.dragging) {
        // Straight distance from the press point, not the length of the path. With the default 10,
        // a press at (100, 100) is no drag at (106, 107), about 9.2 away, but is one at (106,
        // 108), exactly 10 away.
        if ((p.position - p.pressPosition).Magnitude() < S().dragThreshold) return;
        p.dragging = true;
        // A drag handled above the pressed widget (a list under a button) takes the press away
        // from the widget: it is released now and does not click.
        if (SceneObject* pressed = p.pressTarget.Get(); pressed && pressed != target) {
            const PointerEvent up = MakeEvent(p);
            p.pressTarget.Reset();
            p.clickTarget.Reset();
            Send<PointerUpHandler>(pressed, [&](PointerUpHandler& h) { h.OnPointerUp(up); });
        }
        // Built anew, since the press target may just have been cleared above.
        const PointerEvent e = MakeEvent(p);
        Send<BeginDragHandler>(target, [&](BeginDragHandler& h) { h.OnBeginDrag(e); });
    }
    // Also runs in the frame the drag begins, so OnBeginDrag is followed at once by the first
    // OnDrag. A pointer held still sends none.
    if (p.delta != Vector2::Zero()) {
        const PointerEvent e = MakeEvent(p);
        Send<DragHandler>(p.dragTarget.Get(), [&](DragHandler& h) { h.OnDrag(e); });
    }
}

// Adds a pointer on its first sight. Growing the list can move its entries, so a reference
// returned earlier must not be kept across a call with a new id.
PointerState& PointerById(int id) {
    auto& list = S().pointers;
    for (auto& p : list)
        if (p.id == id) return p;
    list.push_back(PointerState{});
    list.back().id = id;
    return list.back();
}

void Move(PointerState& p, Vector2 position) {
    p.seen = true;
    // A new pointer has no earlier position to subtract: a finger first seen at (300, 400) reports
    // zero, and (5, -2) when it is next at (305, 398).
    p.delta = p.started ? position - p.position : Vector2::Zero();
    p.position = position;
    p.started = true;
    p.hit.Reset(EventSystem::Raycast(position));
    UpdateHover(p, false);
    if (p.pressed) UpdateDrag(p);
}

void Leave(PointerState& p, bool canceled) {
    // Must come before the hit is cleared, as Release looks for the click handler under the hit.
    Release(p, canceled);
    p.hit.Reset();
    UpdateHover(p, true);
}

}  // namespace

float EventSystem::DragThreshold() {
    return S().dragThreshold;
}

void EventSystem::SetDragThreshold(float pixels) {
    S().dragThreshold = pixels;
}

// Turning the mouse off during a press does not end it here; the next Process finds the mouse
// unseen and cancels it.
void EventSystem::SetMouseEnabled(bool enabled) {
    S().mouseEnabled = enabled;
}

SceneObject* EventSystem::Raycast(Vector2 screenPoint) {
    const std::vector<Graphic*>& list = Canvas::DrawList();
    // Walked from the back because later entries are drawn on top. A graphic that fails a test is
    // skipped, not treated as a blocker, so one beneath it can still be hit.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Graphic* g = *it;
        if (!g->RaycastTarget()) continue;
        const RectTransform* rect = g->LaidOutRect();
        if (!rect || !rect->ScreenRectAsLaidOut().Contains(screenPoint) || !g->HitTest(screenPoint)) continue;
        if (!CanvasGroup::Of(g->Object()).blocksPointer) continue;
        if (!RectMask::Contains(g->Object(), screenPoint)) continue;
        return &g->Object();
    }
    return nullptr;
}

bool EventSystem::IsPointerOverUi(int pointerId) {
    for (const auto& p : S().pointers)
        if (p.id == pointerId) return p.hit.Get() != nullptr;
    return false;
}

bool EventSystem::IsAnyPointerOverUi() {
    for (const auto& p : S().pointers)
        if (p.hit.Get()) return true;
    return false;
}

// A disabled holder reads as null but stays stored, so it has the keyboard again once it is
// enabled, without a new OnKeyboardFocus call.
SceneComponent* EventSystem::KeyboardFocus() {
    SceneComponent* c = S().focus.Get();
    return c && c->IsActiveAndEnabled() ? c : nullptr;
}

void EventSystem::SetKeyboardFocus(SceneComponent* component) {
    if (component && !dynamic_cast<KeyboardFocusable*>(component)) {
        Log::Warning("ui: {} cannot take the keyboard", component->GetType().name);
        // The call then goes on as if null had been passed, so the present holder loses the
        // keyboard too.
        component = nullptr;
    }
    SceneComponent* old = S().focus.Get();
    if (old == component) return;
    S().focus.Reset(component);
    if (old) dynamic_cast<KeyboardFocusable*>(old)->OnKeyboardFocus(false);
    // The old holder's callback may itself have moved the focus; then `component` no longer holds
    // it and must not be told that it does.
    if (component && S().focus.Get() == component)
        dynamic_cast<KeyboardFocusable*>(component)->OnKeyboardFocus(true);
}

bool EventSystem::IsTextInputFocused() {
    SceneComponent* c = KeyboardFocus();
    return c && dynamic_cast<KeyboardFocusable*>(c)->WantsTextInput();
}

void EventSystem::Process() {
    State& s = S();
    // A dedicated server or batch run has no pointing device: no pointer, no ray through the
    // canvases it still keeps (overhead bars and names).
    const bool pointerDevice = !Application::IsHeadless();
    // Pointers left over from before are not dropped here: they pass through below unseen, are
    // cancelled and erased, and the next call returns early.
    if (!pointerDevice && s.pointers.empty()) return;
    for (auto& p : s.pointers) p.seen = false;
    const std::vector<Touch> touches = pointerDevice ? Input::Touches() : std::vector<Touch>{};
    std::vector<int> ended;
    for (const Touch& t : touches) {
        PointerState& p = PointerById(t.fingerId);
        const bool canceled = t.phase == TouchPhase::Canceled;
        Move(p, t.position);
        if (t.phase == TouchPhase::Began) {
            Release(PointerById(t.fingerId), true);  // a finger id reused without an end
            Press(PointerById(t.fingerId));
        }
        if (t.phase == TouchPhase::Ended || canceled) {
            Leave(PointerById(t.fingerId), canceled);
            ended.push_back(t.fingerId);
        }
    }
    if (pointerDevice && s.mouseEnabled && touches.empty()) {
        PointerState& mouse = PointerById(kMousePointerId);
        // Read before Press can change it, to order a down and an up that fall in one frame. If
        // the button was held, the release comes first and the new press stays; if it was not, the
        // press comes first and the release after it completes a quick click.
        const bool wasPressed = mouse.pressed;
        const bool down = Input::GetMouseButtonDown(0);
        const bool up = Input::GetMouseButtonUp(0);
        Move(mouse, Input::MousePosition());
        if (wasPressed && up) Release(PointerById(kMousePointerId), false);
        if (down) Press(PointerById(kMousePointerId));
        if (!wasPressed && down && up) Release(PointerById(kMousePointerId), false);
        if (const float steps = Input::MouseScrollDelta(); steps != 0) {
            PointerState& m = PointerById(kMousePointerId);
            const PointerEvent e = MakeEvent(m);
            Send<ScrollHandler>(FindHandlerObject<ScrollHandler>(m.hit.Get()),
                                [&](ScrollHandler& h) { h.OnScroll(e, steps); });
        }
    }
    // Pointers the device no longer reports (a lost touch, the mouse while fingers are down) end
    // as cancelled.
    for (auto& p : s.pointers)
        if (!p.seen) Leave(p, true);
    // Ended touches had their Leave in the touch loop and unseen pointers just above, so entries
    // are erased only after their up and exit events.
    std::erase_if(s.pointers, [&](const PointerState& p) {
        return !p.seen || std::find(ended.begin(), ended.end(), p.id) != ended.end();
    });
}

EngineSystem& EventSystem::System() {
    static UiEventSystem system;
    return system;
}

void EventSystem::Install() {
    Input::Install();
    FrameLoop::AddSystem(&System());
}

// Drops pointers and focus without sending any up, exit or focus events.
void EventSystem::ResetForTests() {
    S() = State{};
}

}  // namespace arena
