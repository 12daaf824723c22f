/*
 * SDL events enter through Pump, which hands them one at a time to Handle, and come out as calls
 * that write keys, typed text, mouse and touches into Input. The free functions only translate
 * codes and coordinates and keep no state. Mouse events that SDL makes up from touches carry
 * SDL_TOUCH_MOUSEID and are dropped, so a finger counts once, as a touch. The object remembers
 * which device fingers are down and whether the mouse-as-finger is pressed; losing focus clears
 * both together with Input's own state.
 */
#include "engine/platform/sdl/sdl_input.h"

#include <algorithm>

#include "engine/app/application.h"
#include "engine/render/screen.h"

namespace arena {
namespace {

/// Window coordinates (y down) to screen pixels (origin bottom-left).
Vector2 ToScreen(float x, float y) {
    // The height is read at each call, so after a resize the next event already flips against the
    // new size. At height 720, y = 700 becomes 20.
    return {x, static_cast<float>(Screen::Height()) - y};
}

}  // namespace

KeyCode KeyCodeFromScancode(SDL_Scancode scancode) {
    // The offset arithmetic here and in the two ranges below needs both enums to number these keys
    // consecutively: SDL_SCANCODE_C is 2 past A, so it gives KeyCode::A + 2.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (scancode - SDL_SCANCODE_A));
    // SDL orders the digit row 1..9, 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (scancode - SDL_SCANCODE_1));
    // SDL numbers F13 and up elsewhere, so they miss this range and end as None.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (scancode - SDL_SCANCODE_F1));
    switch (scancode) {
        case SDL_SCANCODE_0:
            return KeyCode::Alpha0;
        case SDL_SCANCODE_BACKSPACE:
            return KeyCode::Backspace;
        case SDL_SCANCODE_TAB:
            return KeyCode::Tab;
        // Both Enter keys write the same engine key, so the keypad's also triggers the Submit
        // binding.
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return KeyCode::Return;
        case SDL_SCANCODE_ESCAPE:
            return KeyCode::Escape;
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_DELETE:
            return KeyCode::Delete;
        case SDL_SCANCODE_UP:
            return KeyCode::UpArrow;
        case SDL_SCANCODE_DOWN:
            return KeyCode::DownArrow;
        case SDL_SCANCODE_LEFT:
            return KeyCode::LeftArrow;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::RightArrow;
        case SDL_SCANCODE_LSHIFT:
            return KeyCode::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return KeyCode::RightShift;
        case SDL_SCANCODE_LCTRL:
            return KeyCode::LeftControl;
        case SDL_SCANCODE_RCTRL:
            return KeyCode::RightControl;
        case SDL_SCANCODE_LALT:
            return KeyCode::LeftAlt;
        case SDL_SCANCODE_RALT:
            return KeyCode::RightAlt;
        case SDL_SCANCODE_INSERT:
            return KeyCode::Insert;
        case SDL_SCANCODE_HOME:
            return KeyCode::Home;
        case SDL_SCANCODE_END:
            return KeyCode::End;
        case SDL_SCANCODE_PAGEUP:
            return KeyCode::PageUp;
        case SDL_SCANCODE_PAGEDOWN:
            return KeyCode::PageDown;
        default:
            return KeyCode::None;
    }
}

// SDL counts left, middle, right from 1, while the engine puts right before middle, so subtracting
// one would swap those two.
int MouseButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        case SDL_BUTTON_X2:
            return 4;
        default:
            return -1;
    }
}

void SdlInput::AddGameBindings(InputMap& map) {
    map.SetButton("Reload", {KeyCode::R});
    map.SetButton("Dash", {KeyCode::LeftShift, KeyCode::RightShift});
    map.SetButton("Jump", {KeyCode::Space});
    map.SetButton("Pickup", {KeyCode::E});
    map.SetButton("SwitchWeapon", {KeyCode::Q});
    map.SetButton("Submit", {KeyCode::Return});
}

// SDL_PollEvent returns 0 once the queue is empty, which ends the loop; events are handled in the
// order they arrived.
void SdlInput::Pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) Handle(event);
}

void SdlInput::Handle(const SDL_Event& event) {
    // Runs before the event is converted, so a new size the hook gives to Screen already applies
    // to the positions computed below. It returns nothing and so cannot hold an event back.
    if (onEvent) onEvent(event);
    switch (event.type) {
        case SDL_QUIT:
            Application::Quit(0);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Key repeat is typed text, not a new press.
            if (event.key.repeat != 0) break;
            // Positions without an engine code are dropped here, so None is never written as a
            // key.
            if (const KeyCode key = KeyCodeFromScancode(event.key.keysym.scancode); key != KeyCode::None)
                Input::SetKey(key, event.type == SDL_KEYDOWN);
            break;
        // Text arrives apart from the key events, with layout and Shift already applied, which the
        // scancode path above leaves out on purpose.
        case SDL_TEXTINPUT:
            Input::AddTypedText(event.text.text);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            HandleMouseButton(event.button);
            break;
        case SDL_MOUSEMOTION:
            HandleMouseMotion(event.motion);
            break;
        case SDL_MOUSEWHEEL:
            // With a flipped (natural) scroll direction SDL reports the opposite sign; negating
            // it, -1 to 1, keeps positive meaning away from the user.
            if (event.wheel.which != SDL_TOUCH_MOUSEID) {
                const float steps = static_cast<float>(event.wheel.y);
                Input::AddMouseScroll(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -steps : steps);
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            HandleFinger(event.tfinger);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // The releases may go to another window, so nothing here waits for them.
                // Forgetting the fingers frees their ids, and one still on the glass counts as new
                // at its next event.
                Input::ReleaseAll();
                fingerDown = false;
                fingers.clear();
            }
            break;
        default:
            break;
    }
}

void SdlInput::HandleMouseButton(const SDL_MouseButtonEvent& e) {
    // A real touch screen also sends mouse events; its fingers come through HandleFinger.
    if (e.which == SDL_TOUCH_MOUSEID) return;
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    const Vector2 at = ToScreen(static_cast<float>(e.x), static_cast<float>(e.y));
    if (mouseIsFinger) {
        // Other buttons have no finger to stand for and are ignored, position included. The left
        // one reaches Input as touch 0 and not as a mouse button, so one press is not both.
        if (e.button != SDL_BUTTON_LEFT) return;
        fingerDown = down;
        Input::SetMousePosition(at);
        Input::WriteTouch(0, at, down ? TouchPhase::Began : TouchPhase::Ended);
        return;
    }
    // The position goes first, so the button change is recorded with the pointer already where it
    // happened.
    Input::SetMousePosition(at);
    if (const int button = MouseButtonIndex(e.button); button >= 0) Input::SetMouseButton(button, down);
}

void SdlInput::HandleMouseMotion(const SDL_MouseMotionEvent& e) {
    if (e.which == SDL_TOUCH_MOUSEID) return;
    const Vector2 at = ToScreen(static_cast<float>(e.x), static_cast<float>(e.y));
    Input::SetMousePosition(at);
    // A finger has no hover: without a press the pointer moves but touch 0 is not written.
    if (mouseIsFinger && fingerDown) Input::WriteTouch(0, at, TouchPhase::Moved);
}

// A finger is known by device and finger id together, since finger ids are only distinct within
// one device. A new one takes the first gap from 1: with 1 and 3 in use it gets 2.
int SdlInput::TouchIdOf(SDL_TouchID touch, SDL_FingerID finger) {
    for (const DeviceFinger& f : fingers)
        if (f.touch == touch && f.finger == finger) return f.id;
    int id = 1;
    while (std::any_of(fingers.begin(), fingers.end(), [&](const DeviceFinger& f) { return f.id == id; }))
        ++id;
    fingers.push_back({touch, finger, id});
    return id;
}

void SdlInput::HandleFinger(const SDL_TouchFingerEvent& e) {
    // On a 1280 x 720 screen, (0.5, 0.25) scales to (640, 180) and flips to (640, 540).
    const Vector2 at =
        ToScreen(e.x * static_cast<float>(Screen::Width()), e.y * static_cast<float>(Screen::Height()));
    // Looked up before the erase below, so the end is written under the id the finger began with;
    // after that the id is free again.
    const int id = TouchIdOf(e.touchId, e.fingerId);
    const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                             : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                      : TouchPhase::Moved;
    if (phase == TouchPhase::Ended)
        std::erase_if(fingers,
                      [&](const DeviceFinger& f) { return f.touch == e.touchId && f.finger == e.fingerId; });
    Input::WriteTouch(id, at, phase);
}

}  // namespace arena
