#pragma once
// FrameBudget: when a server's frames are over their work budget, told from a window of frames.
// FrameWatch (frame_watch.h) feeds it the frame loop's figures.

#include <vector>

namespace arena::server {

/// The watch's rule, apart from the frame loop: frames are taken in windows of `windowFrames`; a
/// window whose 95th-percentile frame is over the budget makes the server busy, and it is calm
/// again after `calmWindows` windows in a row under `calmShare` of the budget.
class FrameBudget {
public:
    double budgetSeconds = 0.012;  ///< work time of one frame; 0 = never busy
    int windowFrames = 30;         ///< one second at 30 frames a second
    int calmWindows = 3;
    double calmShare = 0.8;

    /// Adds one frame's work time (seconds); true when the busy state changed with it.
    bool Add(double frameSeconds);
    bool Busy() const { return busy; }
    /// The 95th-percentile frame of the last full window, seconds.
    double WindowP95() const { return windowP95; }

private:
    std::vector<double> window;
    bool busy = false;
    int calmInARow = 0;
    double windowP95 = 0;
};

}  // namespace arena::server
