#pragma once
// Every process-wide static of a game class registers how to reset itself, so that each test
// starts from a clean process state with one call.

#include <functional>

namespace arena {

class StaticResets {
public:
    /// Registers a reset; returns true so it can initialise a static flag at start-up.
    static bool Add(std::function<void()> reset);
    /// Runs every registered reset (test fixtures).
    static void RunAll();
};

}  // namespace arena
