/*
 * Fills in key and pointer events by hand and queues them for the ordinary event loop to read.
 */
#include "apps/arena/sdl_events.h"

#include <cmath>

#include "engine/render/screen.h"

namespace arena::client {

void PushKey(SDL_Scancode code, bool down) {
    // Only the scancode identifies the key; keysym.sym stays 0, so a reader has to go by scancode.
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
}

void PushPointer(Uint32 type, Vector2 screen) {
    SDL_Event e{};
    e.type = type;
    const int x = static_cast<int>(std::lround(screen.x));
    // Flips y: on a screen 720 high, a point at 700 becomes 20.
    const int y = static_cast<int>(std::lround(static_cast<float>(Screen::Height()) - screen.y));
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

}  // namespace arena::client
