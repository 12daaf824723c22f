#pragma once
// SdlInput: the client's input backend. Each input slot it drains SDL's event queue into the
// engine's device input state (engine/input): keys by their physical position (scancode), so the
// movement keys stay under the left hand on any keyboard layout; mouse buttons, motion and wheel;
// typed text; touches. Each finger of a touch screen is a touch with the lowest free id from 1 up
// (0 is the mouse-as-finger's) from its down to its up, so ids stay small and two fingers never
// share one; its position is SDL's 0-1 fraction of the window times the screen size. With
// `mouseIsFinger` (the --mobile client) the left mouse button and the pointer are written as
// touch 0 instead of as the mouse, so the touch path runs on a desktop.
//
// SDL gives window coordinates with y down; the engine's screen has its origin bottom-left, so y
// is flipped against Screen::Height(). A closed window asks the application to quit; a window
// that loses focus releases everything held, so no key stays down while another program has it.

#include <SDL.h>

#include <functional>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/key_code.h"

namespace arena {

/// The engine key at a physical key position; None for positions the engine has no code for.
KeyCode KeyCodeFromScancode(SDL_Scancode scancode);
/// The engine mouse button index (0 left, 1 right, 2 middle, 3-4 side) of an SDL button; -1 for
/// others.
int MouseButtonIndex(Uint8 sdlButton);

class SdlInput final : public InputBackend {
public:
    /// The mouse stands in for a finger (touch 0) instead of being a mouse.
    bool mouseIsFinger = false;
    /// Sees every event first (the window's size changes, the program's own keys). It must not
    /// read input.
    std::function<void(const SDL_Event&)> onEvent;

    /// Drains SDL's queue (SDL's event subsystem must be initialised).
    void Pump() override;
    /// Writes one event into the input state. Events the input has no use for are ignored.
    void Handle(const SDL_Event& event);

    /// The game's device bindings over the engine's standard map: WASD and arrows move, the
    /// left button fires, R reloads, Space jumps, Shift dashes, E picks up, Q switches weapons,
    /// Enter submits.
    static void AddGameBindings(InputMap& map);

private:
    void HandleMouseButton(const SDL_MouseButtonEvent& e);
    void HandleMouseMotion(const SDL_MouseMotionEvent& e);
    void HandleFinger(const SDL_TouchFingerEvent& e);

    /// The touch id of a device finger; made (the lowest free one) when the finger is new.
    int TouchIdOf(SDL_TouchID touch, SDL_FingerID finger);

    bool fingerDown = false;  ///< the mouse-as-finger is pressed
    struct DeviceFinger {
        SDL_TouchID touch;
        SDL_FingerID finger;
        int id;  ///< the touch id it is written as
    };
    std::vector<DeviceFinger> fingers;  ///< device fingers down now
};

}  // namespace arena
