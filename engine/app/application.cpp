#include "engine/app/application.h"

#include <csignal>

namespace arena {

Application::State Application::state;

void Application::SetCommandLine(int argc, const char* const* argv) {
    state.args.assign(argv, argv + argc);
}

void Application::Quit(int exitCode) {
    state.quitRequested = true;
    state.exitCode = exitCode;
}

}  // namespace arena
