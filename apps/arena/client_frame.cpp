#include "apps/arena/client_frame.h"

#include <epoxy/gl.h>
#include <fmt/format.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>

#include "apps/arena/client_session.h"
#include "engine/app/application.h"
#include "engine/platform/sdl/sdl_window.h"

namespace arena::client {

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<size_t>(std::ceil(std::clamp(share, 0.0, 1.0) * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

bool WritePng(const std::string& path, int width, int height, std::string& error) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows run bottom-up; a PNG's top-down.
    stbi_flip_vertically_on_write(1);
    if (stbi_write_png(path.c_str(), width, height, 3, pixels.data(), width * 3) == 0) {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

void ClientFrame::Render() {
    glViewport(0, 0, window.Width(), window.Height());
    if (draw) {
        draw();
    } else {
        glClearColor(0.12f, 0.14f, 0.18f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    ++frames;
    if (!screenshotPath.empty() && frames == screenshotFrames) {
        std::string error;
        if (WritePng(screenshotPath, window.Width(), window.Height(), error)) {
            Emit(fmt::format("event=screenshot file={} width={} height={}", Token(screenshotPath), window.Width(),
                             window.Height()));
        } else {
            Emit("event=error reason=screenshot_failed message=" + Token(error));
            exitCode = 1;
        }
        Application::Quit(exitCode);
    }
    window.SwapBuffers();

    const auto now = std::chrono::steady_clock::now();
    // The first frame includes start-up; it is not a frame time.
    if (benchmarkFrames > 0 && frames > 1)
        frameMs.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
    if (benchmarkFrames > 0 && static_cast<int>(frameMs.size()) == benchmarkFrames) {
        Emit(fmt::format("event=benchmark frames={} p50_ms={:.2f} p99_ms={:.2f} max_ms={:.2f}", frameMs.size(),
                         Percentile(frameMs, 0.5), Percentile(frameMs, 0.99), Percentile(frameMs, 1.0)));
        Application::Quit(0);
    }
}

}  // namespace arena::client
