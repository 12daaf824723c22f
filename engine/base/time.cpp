#include "engine/base/time.h"

#include <algorithm>

#include "engine/base/static_reset.h"

namespace arena {
namespace {
// Time starts over on a clock of the same kind, so a test stays on its manual clock.
[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] {
    if (dynamic_cast<ManualClock*>(&Time::GetClock()))
        Time::Reset(std::make_shared<ManualClock>());
    else
        Time::Reset(std::make_shared<RealClock>());
});
}  // namespace

Time::State Time::state;

double Time::RealTimeSinceStartup() { return state.clock->Now(); }

void Time::BeginFrame() {
    double now = state.clock->Now();
    float raw = static_cast<float>(now - state.lastClock);
    state.lastClock = now;
    state.unscaledDeltaTime = std::max(raw, 0.0f);
    state.deltaTime = state.unscaledDeltaTime * state.timeScale;
    state.unscaledTime += state.unscaledDeltaTime;
    state.time += state.deltaTime;
    ++state.frameCount;
}

void Time::Reset(std::shared_ptr<Clock> clock) {
    state = State{};
    state.clock = std::move(clock);
    state.lastClock = state.clock->Now();
}

}  // namespace arena
