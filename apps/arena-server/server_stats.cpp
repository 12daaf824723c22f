/*
 * Sums up the frames of about one second and prints them as one event=stats line. The first frame
 * with an active server only opens the window; later frames add to it until a second of unscaled
 * time has passed, when the line goes out and the next window opens at that same moment.
 */
#include "apps/arena-server/server_stats.h"

#include <fmt/format.h>

#include <algorithm>

#include "apps/arena-server/server_reporter.h"
#include "engine/app/frame_loop.h"
#include "engine/base/time.h"
#include "src/match/base_network_game_manager.h"

namespace arena::server {

ARENA_REGISTER(ServerStats)

namespace {

/// Seconds: half a frame at 30 frames a second, what a frame's 99th percentile should stay under.
constexpr double kSlowFrame = 0.016;

}  // namespace

void ServerStats::OnFrame() {
    BaseNetworkGameManager* m = manager.Get();
    if (m == nullptr || !m->IsServerActive()) return;
    const double now = Time::UnscaledTime();
    if (windowStart < 0) {
        windowStart = now;
        const NetTraffic traffic = m->ServerTraffic();
        // The socket counters are running totals, so a window needs their values at its start to
        // subtract.
        sentAtStart = traffic.socketBytesOut;
        receivedAtStart = traffic.socketBytesIn;
        return;
    }
    // The frame loop's figure is the previous frame's, which is the one this call ends.
    const double frame = FrameLoop::LastFrameSeconds();
    ++frames;
    frameSeconds += frame;
    worstFrame = std::max(worstFrame, frame);
    overBudget += frame > kSlowFrame ? 1 : 0;
    const double span = now - windowStart;
    // A window ends on the first frame past the second, so it runs slightly long; the printed span
    // gives true rates, such as 62 frames in 1.033 s.
    if (span < 1.0) return;
    const NetTraffic traffic = m->ServerTraffic();
    const uint64_t sent = traffic.socketBytesOut;
    const uint64_t received = traffic.socketBytesIn;
    Emit(
        fmt::format("event=stats t={:.1f} frames={} frame_ms_avg={:.3f} frame_ms_max={:.3f} "
                    "frames_over_16ms={} bytes_out={} "
                    "bytes_in={} seconds={:.3f} connections={} players={} characters={} match_ended={}",
                    now, frames, frames > 0 ? 1000 * frameSeconds / frames : 0.0, 1000 * worstFrame,
                    overBudget, sent - sentAtStart, received - receivedAtStart, span, m->ConnectionCount(),
                    m->PlayerCount(), m->Characters().size(), m->IsMatchEnded() ? 1 : 0));
    windowStart = now;
    frames = 0;
    frameSeconds = 0;
    worstFrame = 0;
    overBudget = 0;
    // Takes over the reading just printed: asking again could lose bytes moved in between.
    sentAtStart = sent;
    receivedAtStart = received;
}

}  // namespace arena::server
