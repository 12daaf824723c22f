/*
 * Stores the window size and restores the default on a static reset.
 */
#include "engine/render/screen.h"

#include "engine/base/static_reset.h"

namespace arena {

int Screen::width = Screen::kDefaultWidth;
int Screen::height = Screen::kDefaultHeight;

// The minimum of one keeps Aspect from dividing by zero.
void Screen::SetSize(int w, int h) {
    width = w < 1 ? 1 : w;
    height = h < 1 ? 1 : h;
}

namespace {
[[maybe_unused]] const bool registered =
    StaticResets::Add([] { Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight); });
}  // namespace

}  // namespace arena
