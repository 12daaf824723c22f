/*
 * Holds the out-of-line parts of one process-wide application state; quitting only records a flag
 * and an exit code for others to read.
 */
#include "engine/app/application.h"

#include <csignal>

#include "engine/base/static_reset.h"

namespace arena {
namespace {
[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] {
    Application::ResetForTests();
    // Handlers live outside `state`, so resetting that does not remove them.
    Application::LowMemory().Clear();
});
}  // namespace

Application::State Application::state;

void Application::SetCommandLine(int argc, const char* const* argv) {
    state.args.assign(argv, argv + argc);
}

Event<>& Application::LowMemory() {
    static Event<> event;
    return event;
}

void Application::Quit(int exitCode) {
    state.quitRequested = true;
    state.exitCode = exitCode;
}

}  // namespace arena
