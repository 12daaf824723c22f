#pragma once
// The frame loop. One thread runs everything, each frame in this order:
//   clock → input → network receive → fixed steps (OnPhysicsStep, physics step, contact
//   callbacks) → OnStart → OnFrame → routines (time, next frame) → OnLateFrame → render →
//   routines (end of frame) → deferred destroys → pending scene load → network send.

#include <vector>

namespace arena {

/// An engine module that takes part in the frame (physics, networking, input, rendering).
/// Each slot runs once per frame, except PhysicsStep which runs once per fixed step.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void PollInput() {}
    virtual void NetworkReceive() {}
    /// After every component's OnPhysicsStep: step the world and raise contact callbacks.
    virtual void PhysicsStep(float fixedDeltaTime) {}
    virtual void Render() {}
    virtual void NetworkSend() {}
};

class FrameLoop {
public:
    /// Systems run in the order they were added; the loop does not own them.
    static void AddSystem(EngineSystem* system);
    static void RemoveSystem(EngineSystem* system);

    /// Runs one frame with whatever clock Time has.
    static void RunFrame();
    /// Runs frames on the real clock until Application::Quit, holding the target frame rate.
    /// Returns the exit code.
    static int Run();

    /// Tests and fast runs: switches Time to a manual clock (resetting time to zero).
    static void UseManualClock();
    /// Advances the manual clock by `dt` and runs a frame, `n` times (no sleeping).
    static void StepFrames(int n, float dt);

    static void ResetForTests();

    /// Wall-clock seconds the last RunFrame took, from its clock to its network send (a
    /// server's per-second stats read it; the frame loop's sleep is not part of it).
    static double LastFrameSeconds() { return lastFrameSeconds; }

private:
    static void RunFixedSteps();
    static std::vector<EngineSystem*> systems;
    static double fixedAccumulator;
    static double lastFrameSeconds;
};

}  // namespace arena
