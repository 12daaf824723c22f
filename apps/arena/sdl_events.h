#pragma once
// Device events pushed into SDL's own queue, so the built-in player and a script of clicks go
// through exactly the path a keyboard and a mouse do.

#include <SDL.h>

#include "engine/base/vector.h"

namespace arena::client {

void PushKey(SDL_Scancode code, bool down);
/// A mouse motion or left-button event at a point in screen pixels (origin bottom-left); SDL
/// reports window coordinates, y down.
void PushPointer(Uint32 type, Vector2 screen);

}  // namespace arena::client
