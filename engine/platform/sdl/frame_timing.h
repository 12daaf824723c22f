#pragma once
// Frame times of a rendered scene, for `--benchmark` runs and the renderer's benchmark: each
// frame steps the scene, draws it, waits for the GL to finish (so a software renderer's work
// counts) and swaps.

#include <functional>

namespace arena {

class GlRenderer;
class SdlWindow;

struct FrameTimes {
    int frames = 0;  ///< measured (warm-up frames excluded)
    double meanMs = 0;
    double p50Ms = 0;
    double p90Ms = 0;
    double p99Ms = 0;
    double maxMs = 0;
};

/// Renders `frames` frames after `warmUp` unmeasured ones; `step(frameIndex)` advances the scene
/// before each (may be empty). Percentiles are nearest-rank.
FrameTimes MeasureFrameTimes(SdlWindow& window, GlRenderer& renderer, int frames,
                             const std::function<void(int)>& step = {}, int warmUp = 10);

}  // namespace arena
