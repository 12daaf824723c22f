#pragma once
// Game time as the frame loop sees it. One clock per process; the frame loop advances it.

#include <chrono>
#include <cstdint>
#include <memory>

namespace arena {

/// Source of real time. Programs use the steady clock; tests use a manual one.
class Clock {
public:
    virtual ~Clock() = default;
    /// Seconds since the clock was made.
    virtual double Now() const = 0;
};

class RealClock final : public Clock {
public:
    RealClock() : start(std::chrono::steady_clock::now()) {}
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    std::chrono::steady_clock::time_point start;
};

class ManualClock final : public Clock {
public:
    double Now() const override { return now; }
    void Advance(double seconds) { now += seconds; }

private:
    double now = 0;
};

/// Read-only facts about time for game code; written only by the frame loop.
class Time {
public:
    static constexpr float kFixedDeltaTime = 0.02f;  ///< seconds per physics step

    static int64_t FrameCount() { return state.frameCount; }
    /// Seconds of the current frame, scaled by the time scale.
    static float DeltaTime() { return state.deltaTime; }
    static float UnscaledDeltaTime() { return state.unscaledDeltaTime; }
    /// Seconds of game time since start (scaled).
    static double TimeSinceStart() { return state.time; }
    /// Seconds since start unaffected by the time scale (advances by frame).
    static double UnscaledTime() { return state.unscaledTime; }
    /// Seconds of real time since start, read from the clock at the call.
    static double RealTimeSinceStartup();
    static float FixedDeltaTime() { return kFixedDeltaTime; }
    static float TimeScale() { return state.timeScale; }
    static void SetTimeScale(float scale) { state.timeScale = scale < 0 ? 0 : scale; }
    /// Scaled time of the fixed step being run (advances by the fixed step).
    static double FixedTime() { return state.fixedTime; }

    /// Starts a new frame: reads the clock and updates the frame facts. Called by the frame loop.
    static void BeginFrame();
    /// Replaces the clock and resets every fact to zero (program start and test fixtures).
    static void Reset(std::shared_ptr<Clock> clock);
    static Clock& GetClock() { return *state.clock; }
    /// Most game time one frame turns into physics steps, so a stall does not run hundreds of them.
    static constexpr float kMaxDeltaTime = 0.25f;

private:
    friend class FrameLoop;
    struct State {
        std::shared_ptr<Clock> clock = std::make_shared<RealClock>();
        int64_t frameCount = 0;
        float deltaTime = 0;
        float unscaledDeltaTime = 0;
        double time = 0;
        double unscaledTime = 0;
        double fixedTime = 0;
        double lastClock = 0;
        float timeScale = 1;
    };
    static State state;
};

}  // namespace arena
