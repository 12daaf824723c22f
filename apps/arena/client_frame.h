#pragma once
// ClientFrame: the client's render slot. Each frame it draws the scene and the UI into the window
// and shows it; after the asked number of frames it writes the screenshot and asks the
// application to quit. A `--benchmark` run draws through MeasureFrameTimes instead and sets
// `passive`, so a frame is drawn once.

#include <string>

#include "engine/app/frame_loop.h"

namespace arena {
class GlRenderer;
class SdlWindow;
}  // namespace arena

namespace arena::client {

class ClientFrame final : public EngineSystem {
public:
    ClientFrame(SdlWindow& window, GlRenderer& renderer) : window(window), renderer(renderer) {}

    std::string screenshotPath;  ///< written after `screenshotFrames` frames
    int screenshotFrames = 0;
    bool passive = false;  ///< draws nothing (someone else draws the frames)
    int exitCode = 0;      ///< 1 when the screenshot could not be written
    /// The window's swap interval; it follows Application::VSyncCount from the next frame drawn.
    int vSyncCount = 1;

    void Render() override;

private:
    SdlWindow& window;
    GlRenderer& renderer;
    int frames = 0;
};

}  // namespace arena::client
