#include "apps/arena-server/match_cycle.h"

#include <fmt/format.h>

#include "apps/arena-server/server_reporter.h"
#include "engine/app/application.h"
#include "engine/base/log.h"
#include "engine/base/time.h"
#include "src/match/base_network_game_manager.h"

namespace arena::server {

ARENA_REGISTER(MatchCycle)

void MatchCycle::OnFrame() {
    BaseNetworkGameManager* m = manager.Get();
    if (m == nullptr || !m->IsServerActive() || Application::IsQuitRequested()) return;
    const std::string rule = Token(m->gameRule != nullptr ? m->gameRule->Name() : "");
    const double now = Time::UnscaledTime();
    if (done) {
        if (now - endedAt >= kLastMatchGrace) Application::Quit(0);
        return;
    }
    if (!ended) {
        // The manager's end is latched in the frame its match status tells the clients.
        if (!m->IsMatchEnded()) return;
        ended = true;
        endedAt = now;
        ++played;
        Emit(fmt::format("event=match_ended rule={} match={}", rule, played));
        EmitScores(*m);
        if (matches > 0 && played >= matches) {
            Emit(fmt::format("event=matches_done count={}", played));
            done = true;
        }
        return;
    }
    if (now - endedAt < pause) return;
    ended = false;
    m->StartNextMatch();
    Log::Info("[arena-server] match {} of {} starts", played + 1, rule);
    Emit(fmt::format("event=match_started rule={} match={}", rule, played + 1));
}

}  // namespace arena::server
