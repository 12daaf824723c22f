#pragma once
// ClientFrame: the client's render slot. Each frame it draws into the window and shows it, notes
// the frame's time, and ends the one-shot runs: after the asked number of frames it writes the
// screenshot, or prints the benchmark's frame-time percentiles, and asks the application to quit.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/frame_loop.h"

namespace arena {
class SdlWindow;
}

namespace arena::client {

/// The value below which `share` (0-1) of the sorted `values` lie (nearest rank); 0 for none.
double Percentile(std::vector<double> values, double share);

/// Reads the window's default framebuffer back and writes it as an 8-bit RGB PNG (top row first).
/// False with `error` set when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, std::string& error);

class ClientFrame final : public EngineSystem {
public:
    explicit ClientFrame(SdlWindow& window) : window(window) {}

    /// Draws the frame into the current framebuffer; the default clears it.
    std::function<void()> draw;
    std::string screenshotPath;  ///< written after `screenshotFrames` frames
    int screenshotFrames = 0;
    int benchmarkFrames = 0;  ///< frames timed; 0 = no benchmark
    int exitCode = 0;         ///< 1 when the screenshot could not be written

    void Render() override;

private:
    SdlWindow& window;
    int frames = 0;
    std::vector<double> frameMs;
    std::chrono::steady_clock::time_point last{};
};

}  // namespace arena::client
