#include "apps/arena-server/idle_sleep.h"

#include <malloc.h>
#include <poll.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "src/match/base_network_game_manager.h"

namespace arena::server {

int IdleSleep::Run() {
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    bool wasIdle = false;
    auto filledAt = Clock::now();
    while (!Application::IsQuitRequested()) {
        FrameLoop::RunFrame();
        BaseNetworkGameManager* m = manager.Get();
        const int socket = m != nullptr ? m->ServerSocketHandle() : -1;
        const auto now = Clock::now();
        if (socket < 0 || m->ConnectionCount() > 0) filledAt = now;
        if (std::chrono::duration<double>(now - filledAt).count() >= emptySeconds) {
            // The match's memory of the last players goes back to the system while nobody plays.
            if (!wasIdle) malloc_trim(0);
            wasIdle = true;
            // Whoever woke it is served at full rate, as if the room had never slept.
            if (Wait(idleFrameSeconds, socket)) filledAt = Clock::now();
            next = Clock::now();
            continue;
        }
        wasIdle = false;
        const int fps = Application::TargetFrameRate();
        if (fps <= 0) continue;
        next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
        // After a long stall, do not try to catch up with a burst of frames.
        if (next < now - std::chrono::milliseconds(250)) next = now;
        std::this_thread::sleep_until(next);
    }
    return Application::ExitCode();
}

bool IdleSleep::Wait(double seconds, int gameSocket) {
    std::vector<pollfd> handles{{gameSocket, POLLIN, 0}};
    if (moreHandles)
        for (int fd : moreHandles()) handles.push_back({fd, POLLIN, 0});
    // A signal ends the wait early (EINTR), and the next frame sees the stop.
    return poll(handles.data(), handles.size(), static_cast<int>(std::lround(seconds * 1000))) > 0;
}

}  // namespace arena::server
