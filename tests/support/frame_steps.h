#pragma once
// Stepping the frame loop on the manual clock until something holds, for fixtures with servers
// and clients in one process. Header only: the support library itself does not link the frame loop.

#include <chrono>
#include <functional>
#include <thread>

#include "engine/app/frame_loop.h"
#include "engine/base/time.h"

namespace arena::testing {

/// Runs frames (0.02 s of manual time each) until done() or `seconds` of real time; the short
/// sleep per frame lets loopback packets arrive.
inline bool StepUntil(const std::function<bool()>& done, double seconds = 5) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        FrameLoop::StepFrames(1, 0.02f);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

/// Runs frames of `dt` until done() or `seconds` of game time pass (10 s of real time at most);
/// whether done() held.
inline bool FramesUntil(const std::function<bool()>& done, double seconds, float dt = 0.02f) {
    const double end = Time::TimeSinceStart() + seconds;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (Time::TimeSinceStart() > end || std::chrono::steady_clock::now() > deadline) return false;
        FrameLoop::StepFrames(1, dt);
    }
    return true;
}

}  // namespace arena::testing
