/*
 * Drives the world and the registered systems through one frame at a time, in a fixed order. Run
 * repeats RunFrame until a quit is requested and sleeps to hold the target rate, while StepFrames
 * advances a manual clock and calls the same RunFrame without sleeping. Frame time collects in a
 * static accumulator, which RunFixedSteps spends in whole physics steps.
 */
#include "engine/app/frame_loop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/app/application.h"
#include "engine/base/log.h"
#include "engine/base/static_reset.h"
#include "engine/base/time.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"

namespace arena {
namespace {
[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { FrameLoop::ResetForTests(); });
}  // namespace

std::vector<EngineSystem*> FrameLoop::systems;
double FrameLoop::fixedAccumulator = 0;
double FrameLoop::lastFrameSeconds = 0;

void FrameLoop::AddSystem(EngineSystem* system) {
    if (std::find(systems.begin(), systems.end(), system) == systems.end()) systems.push_back(system);
}

void FrameLoop::RemoveSystem(EngineSystem* system) {
    systems.erase(std::remove(systems.begin(), systems.end(), system), systems.end());
}

void FrameLoop::RunFixedSteps() {
    World& world = World::Get();
    // The cap bounds how many physics steps one long frame can trigger; time beyond it is dropped.
    fixedAccumulator = std::min<double>(fixedAccumulator + Time::DeltaTime(), Time::kMaxDeltaTime);
    const float step = Time::FixedDeltaTime();
    // With a step of 0.02, an accumulated 0.05 runs two steps and carries 0.01 over. The small
    // tolerance lets a sum that rounding left just short still run its step.
    while (fixedAccumulator >= step - 1e-7) {
        fixedAccumulator -= step;
        Time::state.fixedTime += step;
        world.RunPhysicsStep();
        for (auto* s : std::vector<EngineSystem*>(systems)) s->PhysicsStep(step);
    }
}

void FrameLoop::RunFrame() {
    const auto began = std::chrono::steady_clock::now();
    World& world = World::Get();
    Time::BeginFrame();
    world.SetInFrame(true);
    auto each = [](void (EngineSystem::*slot)()) {
        // Walks a copy, so a system may add or remove systems during its call; the change shows
        // from the next pass on.
        for (auto* s : std::vector<EngineSystem*>(systems)) (s->*slot)();
    };
    each(&EngineSystem::PollInput);
    each(&EngineSystem::NetworkReceive);
    // Components that came to life outside the frame start before their first physics step.
    world.RunStarts();
    RunFixedSteps();
    world.RunStarts();
    world.RunFrame();
    world.Routines().ResumeFrameWaits();
    world.RunLateFrame();
    each(&EngineSystem::Render);
    world.Routines().ResumeEndOfFrameWaits();
    world.ProcessDestroys();
    world.SetInFrame(false);
    SceneManager::ProcessPendingLoad();
    each(&EngineSystem::NetworkSend);
    lastFrameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

int FrameLoop::Run() {
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    while (!Application::IsQuitRequested()) {
        RunFrame();
        int fps = Application::TargetFrameRate();
        if (fps > 0) {
            // The deadline moves on from the previous deadline, not from now, so a late frame
            // shortens the next sleep: at 50 fps, a 25 ms frame leaves 15 ms for the following
            // one.
            next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
            auto now = Clock::now();
            // After a long stall, do not try to catch up with a burst of frames.
            if (next < now - std::chrono::milliseconds(250)) next = now;
            std::this_thread::sleep_until(next);
        }
    }
    return Application::ExitCode();
}

void FrameLoop::UseManualClock() {
    Time::Reset(std::make_shared<ManualClock>());
    fixedAccumulator = 0;
}

void FrameLoop::StepFrames(int n, float dt) {
    auto* manual = dynamic_cast<ManualClock*>(&Time::GetClock());
    if (!manual) {
        Log::Error("StepFrames needs the manual clock; call FrameLoop::UseManualClock first");
        return;
    }
    for (int i = 0; i < n; ++i) {
        manual->Advance(dt);
        RunFrame();
    }
}

void FrameLoop::ResetForTests() {
    systems.clear();
    fixedAccumulator = 0;
}

}  // namespace arena
