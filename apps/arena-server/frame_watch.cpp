/*
 * Feeds each frame's work time to the budget while the server is active and acts only when the
 * busy state flips: it sets the manager's refusal flag, emits an event and logs a line.
 */
#include "apps/arena-server/frame_watch.h"

#include <fmt/format.h>

#include "apps/arena-server/server_reporter.h"
#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "src/match/base_network_game_manager.h"

namespace arena::server {

ARENA_REGISTER(FrameWatch)

void FrameWatch::OnFrame() {
    BaseNetworkGameManager* m = manager.Get();
    if (m == nullptr || !m->IsServerActive()) return;
    // The frame loop's figure is the previous frame's, which is the one this call ends.
    if (!budget.Add(FrameLoop::LastFrameSeconds())) return;
    // Add returned true, so Busy() holds the new state; between changes the flag is left as it is.
    m->refuseNewClients = budget.Busy();
    const std::string line =
        fmt::format("state={} frame_ms_p95={:.2f} budget_ms={:.2f} connections={} players={}",
                    budget.Busy() ? "busy" : "calm", 1000 * budget.WindowP95(), 1000 * budget.budgetSeconds,
                    m->ConnectionCount(), m->PlayerCount());
    Emit("event=overload " + line);
    if (budget.Busy())
        Log::Warning("[arena-server] frames over their budget ({}): new clients are refused as busy", line);
    else
        Log::Info("[arena-server] frames within their budget again ({}): new clients are let in", line);
}

}  // namespace arena::server
