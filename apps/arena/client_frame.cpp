#include "apps/arena/client_frame.h"

#include <SDL.h>
#include <fmt/format.h>

#include "apps/arena/client_session.h"
#include "engine/app/application.h"
#include "engine/platform/sdl/gl_renderer.h"
#include "engine/platform/sdl/screenshot.h"
#include "engine/platform/sdl/sdl_window.h"
#include "src/combat/overhead_plates.h"

namespace arena::client {

void ClientFrame::Render() {
    if (passive) return;
    if (Application::VSyncCount() != vSyncCount) {
        vSyncCount = Application::VSyncCount();
        SDL_GL_SetSwapInterval(vSyncCount);
    }
    // After every step of the frame has moved the characters: the plates as they will be drawn.
    OverheadPlates::Arrange();
    renderer.RenderFrame(window.Width(), window.Height());
    ++frames;
    if (!screenshotPath.empty() && frames == screenshotFrames) {
        // The back buffer holds this frame until the swap.
        std::string error;
        if (SaveScreenshot(screenshotPath, window.Width(), window.Height(), &error)) {
            Emit(fmt::format("event=screenshot file={} width={} height={}", Token(screenshotPath),
                             window.Width(), window.Height()));
        } else {
            Emit("event=error reason=screenshot_failed message=" + Token(error));
            exitCode = 1;
        }
        Application::Quit(exitCode);
    }
    window.SwapBuffers();
}

}  // namespace arena::client
