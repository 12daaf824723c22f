#pragma once
// Facts about the running program that game code asks for: platform, graphics, frame rate,
// command line, quitting.

#include <string>
#include <vector>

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
        std::vector<std::string> args;
        bool quitRequested = false;
        int exitCode = 0;
    };
    static State state;
};

}  // namespace arena
