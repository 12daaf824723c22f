/*
 * Collects key, mouse, touch and text input and presents it to readers as one snapshot per frame.
 * Writers such as SetKey and WriteTouch change the live half of a single shared State;
 * AdvanceFrame copies that into the frame half, clears what was accumulated, and then derives
 * touches and axes. Key, mouse, touch and text readers look only at the frame half, so a write
 * shows up after the next AdvanceFrame. State has no lock, so writers and readers must not run
 * concurrently.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/base/math_util.h"
#include "engine/base/static_reset.h"
#include "engine/base/time.h"

namespace arena {
namespace {
[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { Input::ResetForTests(); });
}  // namespace

namespace {

// What writers reported since the last input slot.
struct LiveKey {
    bool held = false;
    bool pressed = false;   ///< went down since the last slot
    bool released = false;  ///< went up since the last slot
};

// What readers see this frame.
struct FrameKey {
    bool held = false;
    bool heldBefore = false;  ///< held in the previous frame
    // Both down and up can be true with held false, when a key was tapped between two slots.
    bool down = false;
    bool up = false;
};

// A finger's touch, kept from its first report until its end has been shown. The flags spread
// begin and end over separate frames: a touch that starts and ends between two slots is listed as
// Began, then with its end phase, and is erased in the third frame.
struct LiveTouch {
    int fingerId = -1;
    Vector2 position;
    Vector2 reportedPosition;  ///< position in the last frame that listed it
    bool beganPending = true;
    bool endPending = false;
    bool endReported = false;
    TouchPhase endPhase = TouchPhase::Ended;
};

struct State {
    std::array<LiveKey, kKeyCodeLimit> live{};
    std::array<FrameKey, kKeyCodeLimit> frame{};
    Vector2 mousePosition, liveMouseDelta, frameMousePosition, frameMouseDelta;
    float liveScroll = 0, frameScroll = 0;
    std::vector<LiveTouch> touches;  ///< in the order they began; ended ones until reported
    std::vector<Touch> frameTouches;
    std::string liveText, frameText;
    InputMap map = InputMap::Defaults();
    std::vector<float> smoothed;  ///< per axis binding, same index as map.Axes()
    std::vector<float> raw;
    // Not owned and may be null; PollInput calls through it every frame, so it must stay alive
    // while set.
    InputBackend* backend = nullptr;
};

// The function-local static is built on first use, so even code that runs during static
// initialization can call this.
State& S() {
    static State state;
    return state;
}

class InputSystem final : public EngineSystem {
public:
    void PollInput() override {
        // Pumping before AdvanceFrame lets whatever the backend writes count in this frame rather
        // than the next.
        if (InputBackend* b = S().backend) b->Pump();
        Input::AdvanceFrame(Time::UnscaledDeltaTime());
    }
};

// Looks up a key's snapshot. None and codes outside the table give null, which the readers treat
// as not pressed.
const FrameKey* Frame(KeyCode key) {
    const auto i = static_cast<int32_t>(key);
    if (key == KeyCode::None || !IsValidKeyCode(i)) return nullptr;
    return &S().frame[static_cast<size_t>(i)];
}

bool ValidMouseButton(int button) {
    return button >= 0 && button < kMouseButtonCount;
}

// Relies on mouse buttons having consecutive key codes from Mouse0; the caller must have checked
// the button number.
KeyCode MouseKey(int button) {
    return static_cast<KeyCode>(static_cast<int32_t>(KeyCode::Mouse0) + button);
}

bool Held(KeyCode key) {
    const FrameKey* k = Frame(key);
    return k && k->held;
}

float KeyAxisTarget(const AxisBinding& b) {
    const float positive = Held(b.positive) || Held(b.altPositive) ? 1.0f : 0.0f;
    const float negative = Held(b.negative) || Held(b.altNegative) ? 1.0f : 0.0f;
    return positive - negative;
}

float DeadZone(float v, float dead) {
    return std::fabs(v) < dead ? 0.0f : v;
}

void UpdateAxes(float dt) {
    State& s = S();
    const auto& axes = s.map.Axes();
    s.smoothed.resize(axes.size(), 0.0f);
    s.raw.resize(axes.size(), 0.0f);
    for (size_t i = 0; i < axes.size(); ++i) {
        const AxisBinding& b = axes[i];
        float raw = 0;
        float& value = s.smoothed[i];
        switch (b.source) {
            case AxisSource::Keys: {
                raw = KeyAxisTarget(b);
                if (b.invert) raw = -raw;
                if (raw != 0) {
                    // With snap, reversing direction drops the old value at once: at 0.8 with the
                    // target now -1, movement starts from 0. The step limit is then sensitivity *
                    // dt, for instance 3 * 0.1 = 0.3.
                    if (b.snap && value * raw < 0) value = 0;
                    value = math::MoveTowards(value, raw, std::fmax(b.sensitivity, 0.0f) * dt);
                } else {
                    value = math::MoveTowards(value, 0, std::fmax(b.gravity, 0.0f) * dt);
                }
                break;
            }
            case AxisSource::MouseX:
                raw = s.frameMouseDelta.x * b.sensitivity;
                break;
            case AxisSource::MouseY:
                raw = s.frameMouseDelta.y * b.sensitivity;
                break;
            case AxisSource::MouseScroll:
                raw = s.frameScroll * b.sensitivity;
                break;
        }
        if (b.source != AxisSource::Keys) {
            if (b.invert) raw = -raw;
            value = raw;  // pointer movement is already per frame; smoothing it would only lag
        }
        s.raw[i] = DeadZone(raw, b.dead);
        value = DeadZone(value, b.dead);
    }
}

// The value of the binding with the largest magnitude among those named `name`.
float AxisValue(std::string_view name, const std::vector<float>& values) {
    const auto& axes = S().map.Axes();
    // Comparing magnitudes but returning the signed value lets -1 win over 0.4. On a tie the
    // earlier binding stays, and an unknown name gives 0.
    float best = 0;
    // The values can be shorter than the map when bindings were added or the map replaced since
    // the last UpdateAxes.
    for (size_t i = 0; i < axes.size() && i < values.size(); ++i)
        if (axes[i].name == name && std::fabs(values[i]) > std::fabs(best)) best = values[i];
    return best;
}

const ButtonBinding* FindButton(std::string_view name) {
    for (const auto& b : S().map.Buttons())
        if (b.name == name) return &b;
    return nullptr;
}

template <typename Pred>
bool AnyButtonKey(const ButtonBinding& b, Pred pred) {
    for (KeyCode k : b.keys)
        if (const FrameKey* f = Frame(k); f && pred(*f)) return true;
    return false;
}

// Turns the live touches into this frame's list, in the order they began. Touches whose end was
// shown last frame are erased first; each remaining one yields one entry, and a pending begin goes
// ahead of a pending end.
void AdvanceTouches() {
    State& s = S();
    std::erase_if(s.touches, [](const LiveTouch& t) { return t.endReported; });
    s.frameTouches.clear();
    for (LiveTouch& t : s.touches) {
        Touch out;
        out.fingerId = t.fingerId;
        out.position = t.position;
        out.deltaPosition = t.position - t.reportedPosition;
        if (t.beganPending) {
            out.phase = TouchPhase::Began;
            out.deltaPosition = Vector2::Zero();
            t.beganPending = false;  // an end already written waits for the next frame
        } else if (t.endPending) {
            out.phase = t.endPhase;
            t.endReported = true;
        } else {
            out.phase = out.deltaPosition == Vector2::Zero() ? TouchPhase::Stationary : TouchPhase::Moved;
        }
        t.reportedPosition = t.position;
        s.frameTouches.push_back(out);
    }
}

}  // namespace

bool Input::GetKey(KeyCode key) {
    return Held(key);
}

bool Input::GetKeyDown(KeyCode key) {
    const FrameKey* k = Frame(key);
    return k && k->down;
}

bool Input::GetKeyUp(KeyCode key) {
    const FrameKey* k = Frame(key);
    return k && k->up;
}

bool Input::GetKey(std::string_view keyName) {
    // An unknown name becomes KeyCode::None, for which Frame gives null, so the answer is false.
    return GetKey(KeyCodeFromName(keyName));
}

bool Input::GetKeyDown(std::string_view keyName) {
    return GetKeyDown(KeyCodeFromName(keyName));
}

bool Input::GetKeyUp(std::string_view keyName) {
    return GetKeyUp(KeyCodeFromName(keyName));
}

// Mouse buttons share the key table, so they count here too.
bool Input::AnyKey() {
    for (const auto& k : S().frame)
        if (k.held) return true;
    return false;
}

bool Input::AnyKeyDown() {
    for (const auto& k : S().frame)
        if (k.down) return true;
    return false;
}

Vector2 Input::MousePosition() {
    return S().frameMousePosition;
}

Vector2 Input::MouseDelta() {
    return S().frameMouseDelta;
}

float Input::MouseScrollDelta() {
    return S().frameScroll;
}

bool Input::GetMouseButton(int button) {
    return ValidMouseButton(button) && GetKey(MouseKey(button));
}

bool Input::GetMouseButtonDown(int button) {
    return ValidMouseButton(button) && GetKeyDown(MouseKey(button));
}

bool Input::GetMouseButtonUp(int button) {
    return ValidMouseButton(button) && GetKeyUp(MouseKey(button));
}

int Input::TouchCount() {
    return static_cast<int>(S().frameTouches.size());
}

Touch Input::GetTouch(int index) {
    const auto& list = S().frameTouches;
    if (index < 0 || index >= static_cast<int>(list.size())) return Touch{};
    return list[static_cast<size_t>(index)];
}

const std::vector<Touch>& Input::Touches() {
    return S().frameTouches;
}

const std::string& Input::TypedText() {
    return S().frameText;
}

float Input::GetAxis(std::string_view name) {
    return AxisValue(name, S().smoothed);
}

float Input::GetAxisRaw(std::string_view name) {
    return AxisValue(name, S().raw);
}

bool Input::GetButton(std::string_view name) {
    const ButtonBinding* b = FindButton(name);
    return b && AnyButtonKey(*b, [](const FrameKey& k) { return k.held; });
}

bool Input::GetButtonDown(std::string_view name) {
    const ButtonBinding* b = FindButton(name);
    // A second key of a button already held is no new press.
    return b && AnyButtonKey(*b, [](const FrameKey& k) { return k.down; }) &&
           !AnyButtonKey(*b, [](const FrameKey& k) { return k.heldBefore; });
}

// A release counts only once no key of the button is held, so letting go of one of two held keys
// reports nothing.
bool Input::GetButtonUp(std::string_view name) {
    const ButtonBinding* b = FindButton(name);
    return b && AnyButtonKey(*b, [](const FrameKey& k) { return k.up; }) &&
           !AnyButtonKey(*b, [](const FrameKey& k) { return k.held; });
}

void Input::SetKey(KeyCode key, bool down) {
    const auto i = static_cast<int32_t>(key);
    if (key == KeyCode::None) return;
    if (!IsValidKeyCode(i)) {
        Log::Warning("[Input] Ignoring unknown key code {}", i);
        return;
    }
    LiveKey& k = S().live[static_cast<size_t>(i)];
    // Repeated reports of the same state are dropped, so keyboard auto-repeat makes no new press.
    if (k.held == down) return;
    k.held = down;
    (down ? k.pressed : k.released) = true;
}

void Input::SetKey(std::string_view keyName, bool down) {
    const KeyCode key = KeyCodeFromName(keyName);
    if (key == KeyCode::None) {
        Log::Warning("[Input] Ignoring unknown key name '{}'", keyName);
        return;
    }
    SetKey(key, down);
}

void Input::SetMousePosition(Vector2 position) {
    State& s = S();
    // Must come before mousePosition changes, as the delta is measured from the old position.
    // Moves add up: going from 10 to 15 to 12 gives 5 - 3 = 2.
    s.liveMouseDelta += position - s.mousePosition;
    s.mousePosition = position;
}

void Input::AddMouseDelta(Vector2 delta) {
    State& s = S();
    s.liveMouseDelta += delta;
    s.mousePosition += delta;
}

void Input::AddMouseScroll(float steps) {
    S().liveScroll += steps;
}

void Input::SetMouseButton(int button, bool down) {
    if (!ValidMouseButton(button)) {
        Log::Warning("[Input] Ignoring unknown mouse button {}", button);
        return;
    }
    SetKey(MouseKey(button), down);
}

// Starts, moves or ends the touch of a finger. A finger without an open touch gets a new one
// whatever the phase, except that an end is dropped. Began for a finger whose touch is still open
// marks that one Canceled and appends a second entry with the same id.
void Input::WriteTouch(int fingerId, Vector2 position, TouchPhase phase) {
    auto& touches = S().touches;
    // The touch of this finger that has not ended; an ended one may still wait to be reported.
    auto it = std::find_if(touches.begin(), touches.end(),
                           [&](const LiveTouch& t) { return t.fingerId == fingerId && !t.endPending; });
    const bool ending = phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
    if (it != touches.end() && (ending || phase == TouchPhase::Began)) {
        it->position = position;
        it->endPending = true;
        it->endPhase = ending ? phase : TouchPhase::Canceled;  // a restart cancels the old touch
        if (ending) return;
    }
    if (ending) return;  // the end of a touch never seen
    if (it != touches.end() && phase != TouchPhase::Began) {
        it->position = position;
        return;
    }
    LiveTouch t;
    t.fingerId = fingerId;
    t.position = t.reportedPosition = position;
    touches.push_back(t);
}

void Input::AddTypedText(std::string_view text) {
    S().liveText.append(text);
}

// Ends everything held through the same live flags as ordinary releases, so readers see key-ups
// and canceled touches in later frames.
void Input::ReleaseAll() {
    State& s = S();
    for (size_t i = 0; i < s.live.size(); ++i)
        if (s.live[i].held) SetKey(static_cast<KeyCode>(i), false);
    for (LiveTouch& t : s.touches) {
        if (!t.endPending) {
            t.endPending = true;
            t.endPhase = TouchPhase::Canceled;
        }
    }
}

InputMap& Input::Map() {
    return S().map;
}

void Input::SetMap(InputMap map) {
    State& s = S();
    s.map = std::move(map);
    // Both lists are indexed by axis binding, so old values would land on unrelated axes. Until
    // the next AdvanceFrame all axes read 0.
    s.smoothed.clear();
    s.raw.clear();
}

void Input::SetBackend(InputBackend* backend) {
    S().backend = backend;
}

EngineSystem& Input::System() {
    static InputSystem system;
    return system;
}

void Input::Install() {
    FrameLoop::AddSystem(&System());
}

void Input::AdvanceFrame(float deltaTime) {
    State& s = S();
    for (size_t i = 0; i < s.live.size(); ++i) {
        LiveKey& live = s.live[i];
        FrameKey& frame = s.frame[i];
        frame.heldBefore = frame.held;
        frame.held = live.held;
        frame.down = live.pressed;
        frame.up = live.released;
        live.pressed = live.released = false;
    }
    s.frameMousePosition = s.mousePosition;
    s.frameMouseDelta = s.liveMouseDelta;
    s.liveMouseDelta = Vector2::Zero();
    s.frameScroll = s.liveScroll;
    s.liveScroll = 0;
    // Swapping hands the text over without copying; liveText then holds last frame's text and must
    // be cleared.
    s.frameText.swap(s.liveText);
    s.liveText.clear();
    AdvanceTouches();
    // Comes last because axes are computed from the frame keys, mouse delta and scroll set above.
    UpdateAxes(deltaTime);
}

void Input::ResetForTests() {
    State& s = S();
    // Also drops the backend pointer and restores the default bindings.
    s = State{};
}

}  // namespace arena
