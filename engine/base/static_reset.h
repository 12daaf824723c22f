#pragma once
// Every process-wide static of the engine and the game registers how to reset itself, so that
// each test starts from a clean process state with one call. Programs never call it.

#include <functional>

namespace arena {

class StaticResets {
public:
    /// When a reset runs. Resetting the world destroys every object and runs its OnDestroy, so
    /// what those hooks may still use is reset after it; what must be gone before the objects
    /// go (the physics world, whose bodies then leave silently) is reset before it.
    enum class Phase { BeforeWorld, World, AfterWorld };
    /// Registers a reset; returns true so it can initialise a static flag at start-up.
    static bool Add(std::function<void()> reset, Phase phase = Phase::AfterWorld);
    /// Runs every registered reset, phase by phase, in registration order within a phase.
    static void RunAll();
};

}  // namespace arena
