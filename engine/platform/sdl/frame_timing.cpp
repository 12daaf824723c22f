/*
 * Runs warm-up and measured frames in one loop, keeps only the measured durations, then sorts them
 * once so that Percentile and the maximum can index into them.
 */
#include "engine/platform/sdl/frame_timing.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "engine/platform/sdl/gl_renderer.h"
#include "engine/platform/sdl/sdl_window.h"

namespace arena {

namespace {

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    // Nearest rank, counted from 1: p50 of 5 samples gives ceil(2.5) = 3, so sorted[2]. The clamp
    // keeps p = 0 from indexing before the start.
    const size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

FrameTimes MeasureFrameTimes(SdlWindow& window, GlRenderer& renderer, int frames,
                             const std::function<void(int)>& step, int warmUp) {
    std::vector<double> times;
    times.reserve(static_cast<size_t>(std::max(frames, 0)));
    for (int i = 0; i < warmUp + frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // The index counts warm-up frames too: with warmUp = 10 the first measured frame is
        // step(10).
        if (step) step(i);
        renderer.RenderFrame(window.Width(), window.Height());
        glFinish();
        window.SwapBuffers();
        const auto end = std::chrono::steady_clock::now();
        if (i >= warmUp) times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    FrameTimes out;
    out.frames = static_cast<int>(times.size());
    // With no samples the zeros stay; back() below needs at least one.
    if (times.empty()) return out;
    double sum = 0;
    for (double t : times) sum += t;
    out.meanMs = sum / static_cast<double>(times.size());
    std::sort(times.begin(), times.end());
    out.p50Ms = Percentile(times, 50);
    out.p90Ms = Percentile(times, 90);
    out.p99Ms = Percentile(times, 99);
    out.maxMs = times.back();
    return out;
}

}  // namespace arena
