/*
 * Records one file per match, stepped by OnFrame through three states: idle, recording, and
 * recording out the moment after the end. Begin opens a file, Finish closes it and reports it, and
 * endedAt tells the last two states apart. A server that goes inactive, or the component's
 * destruction, closes a running recording at once.
 */
#include "apps/arena-server/match_recorder.h"

#include <fmt/format.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "apps/arena-server/server_reporter.h"
#include "engine/base/log.h"
#include "engine/base/time.h"
#include "src/match/base_network_game_manager.h"

namespace arena::server {

ARENA_REGISTER(MatchRecorder)

void MatchRecorder::OnFrame() {
    BaseNetworkGameManager* m = manager.Get();
    if (m == nullptr || !m->IsServerActive()) {
        if (recorder.IsRecording()) Finish();
        return;
    }
    recorder.Poll();
    if (!recorder.IsRecording()) {
        // A match in play in its scene: the previous one's file is closed by now.
        if (!failed && !m->IsMatchEnded() && m->canUpdateGameRule) Begin(*m);
        return;
    }
    if (!m->IsMatchEnded()) return;
    if (endedAt < 0) endedAt = Time::UnscaledTime();
    // With the end first seen at 120.0 s, frames keep polling and the file closes on the first one
    // at 120.5 s or later.
    if (Time::UnscaledTime() - endedAt >= kAfterEnd) Finish();
}

void MatchRecorder::OnDestroy() {
    if (recorder.IsRecording()) Finish();
}

void MatchRecorder::Begin(BaseNetworkGameManager& m) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    char stamp[32] = "0";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc) != nullptr) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    // started counts attempts, so two recordings begun in the same second by this process still
    // get different names.
    path = (std::filesystem::path(folder) /
            fmt::format("match-{}-{}-{}.arenarec", stamp, static_cast<long>(getpid()), ++started))
               .string();
    std::string error;
    const std::string rule = m.gameRule != nullptr ? m.gameRule->Name() : std::string();
    if (!recorder.Start(m, path, m.NetworkSceneName(), rule, maxBytes, error)) {
        // OnFrame checks this before Begin and nothing clears it, so a refused start is not
        // retried every frame.
        failed = true;
        Log::Error("[MatchRecorder] {}; no recordings this run", error);
        Emit(fmt::format("event=error reason=record_failed path={}", Token(path)));
        return;
    }
    endedAt = -1;
}

void MatchRecorder::Finish() {
    const BaseNetworkGameManager* m = manager.Get();
    const bool ok = recorder.Stop(m != nullptr && m->IsServerActive());
    // The writer's totals are read after Stop and before another Begin can reuse the recorder.
    const uint32_t packets = recorder.Writer().PacketCount();
    const size_t bytes = recorder.Writer().Bytes();
    const bool cut = recorder.Writer().IsCut();
    if (!ok) Log::Error("[MatchRecorder] writing the recording '{}' failed", path);
    Emit(fmt::format("event=recording path={} packets={} bytes={} cut={} ok={}", Token(path), packets, bytes,
                     cut ? "yes" : "no", ok ? "yes" : "no"));
    endedAt = -1;
}

}  // namespace arena::server
