#pragma once
// Facts about the running program that game code asks for: platform, graphics, frame rate,
// command line, quitting.

#include <string>
#include <vector>

#include "engine/base/event.h"

namespace arena {

class Application {
public:
    /// Running as the phone build (or the desktop client with --mobile).
    static bool IsMobilePlatform() { return state.mobile; }
    static void SetMobilePlatform(bool v) { state.mobile = v; }
    /// No graphics device: dedicated servers and headless clients.
    static bool IsHeadless() { return state.headless; }
    static void SetHeadless(bool v) { state.headless = v; }

    /// Frames per second the frame loop holds; 0 or less runs unlimited.
    static int TargetFrameRate() { return state.targetFrameRate; }
    static void SetTargetFrameRate(int fps) { state.targetFrameRate = fps; }

    /// Vertical syncs per shown frame the window waits for; 0 presents at once. The client's
    /// window follows it from its next frame.
    static int VSyncCount() { return state.vSyncCount; }
    static void SetVSyncCount(int count) { state.vSyncCount = count; }

    /// Raised when the platform says memory runs low (the client forwards SDL's event). Handlers
    /// may release caches; they run between frames' steps, inside the input slot.
    static Event<>& LowMemory();

    /// The program's arguments, the program name first.
    static const std::vector<std::string>& CommandLineArgs() { return state.args; }
    static void SetCommandLine(int argc, const char* const* argv);
    static void SetCommandLine(std::vector<std::string> args) { state.args = std::move(args); }

    /// Asks the frame loop to stop after the current frame.
    static void Quit(int exitCode = 0);
    static bool IsQuitRequested() { return state.quitRequested; }
    static int ExitCode() { return state.exitCode; }

    static void ResetForTests() { state = State{}; }

private:
    struct State {
        bool mobile = false;
        bool headless = false;
        int targetFrameRate = 60;
        int vSyncCount = 1;
        std::vector<std::string> args;
        bool quitRequested = false;
        int exitCode = 0;
    };
    static State state;
};

}  // namespace arena
