#include "tests/engine/platform/sdl/xvfb_display.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// What the GL driver, X and D-Bus libraries keep until exit is theirs, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libGLX_mesa.so\nleak:libLLVM\nleak:libdbus-1.so\nleak:libX11.so\n";
}

namespace arena::testing {

namespace {

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Pixel checks assume the software rasteriser, whatever GPU the machine has.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return;
        }
        // Xvfb writes the display number once it accepts clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            std::fprintf(stderr, "Xvfb did not start (is the xvfb package installed?)\n");
            return;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        // Hold the GL driver for the whole run: windows come and go per test, and a driver
        // unloaded before exit leaves the leak checker unable to name the driver's own leaks.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || SDL_GL_LoadLibrary(nullptr) != 0) {
            std::fprintf(stderr, "SDL cannot use the display: %s\n", SDL_GetError());
            return;
        }
        ready = true;
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = -1;
    bool ready = false;
};

XvfbEnvironment* environment =
    static_cast<XvfbEnvironment*>(::testing::AddGlobalTestEnvironment(new XvfbEnvironment));

}  // namespace

bool XvfbDisplayReady() { return environment->ready; }

}  // namespace arena::testing
