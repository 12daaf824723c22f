/*
 * Counts frames and gathers match state in the frame loop, then serves the latest result as
 * Prometheus text and a health check. MetricsFrameHook times each frame from PollInput to
 * NetworkSend, fills its own snapshot there and publishes a copy to MetricsEndpoint. The endpoint
 * guards that copy with a mutex, because Publish and Page run on different threads. Page takes a
 * copy of its own and answers from it.
 */
#include "apps/arena-server/server_metrics.h"

#include <fmt/format.h>

#include "apps/arena-server/match_cycle.h"
#include "src/match/base_network_game_manager.h"

namespace arena::server {
namespace {

constexpr const char* kMetricsType = "text/plain; version=0.0.4; charset=utf-8";

/// Label values of the drop reasons, by NetTraffic slot.
constexpr std::array<const char*, NetTraffic::ReasonSlots> kReasonNames = {
    "none", "closed", "timeout", "connect_failed", "server_full", "bad_message", "server_stopped",
    "ready_timeout", "game"};

// Writes the two header lines that the text format wants ahead of a metric's samples, so call it
// once per name, before the first sample line.
void Metric(std::string& out, const char* name, const char* type, const char* help) {
    out += fmt::format("# HELP {} {}\n# TYPE {} {}\n", name, help, name, type);
}

/// The endpoint's own count of connections it closed unanswered or answered with an error.
std::string RenderHttpCounts(const HttpServerCounts& c) {
    std::string out;
    Metric(out, "arena_metrics_closed_connections_total", "counter",
           "Connections to this endpoint closed without a page, by reason.");
    out += fmt::format("arena_metrics_closed_connections_total{{reason=\"late\"}} {}\n", c.late);
    out += fmt::format("arena_metrics_closed_connections_total{{reason=\"pushed_out\"}} {}\n", c.pushedOut);
    out += fmt::format("arena_metrics_closed_connections_total{{reason=\"bad_request\"}} {}\n", c.badRequest);
    return out;
}

}  // namespace

std::string RenderMetrics(const MetricsSnapshot& s) {
    std::string out;
    Metric(out, "arena_up", "gauge", "1 while the match server accepts players.");
    out += fmt::format("arena_up {}\n", s.serving ? 1 : 0);
    Metric(out, "arena_connections", "gauge", "Open client connections.");
    out += fmt::format("arena_connections {}\n", s.connections);
    Metric(out, "arena_players", "gauge", "Player objects of the connected clients.");
    out += fmt::format("arena_players {}\n", s.players);
    Metric(out, "arena_characters", "gauge", "Characters in the match, bots included.");
    out += fmt::format("arena_characters {}\n", s.characters);
    Metric(out, "arena_match_phase", "gauge", "1 for the phase the match is in.");
    // All three phases get a line, so a phase that is over reads 0 instead of vanishing: while
    // playing, the values are 0, 1, 0.
    for (const char* phase : {"starting", "playing", "ended"})
        out += fmt::format("arena_match_phase{{phase=\"{}\"}} {}\n", phase, s.phase == phase ? 1 : 0);
    Metric(out, "arena_matches_ended_total", "counter", "Matches that have ended.");
    out += fmt::format("arena_matches_ended_total {}\n", s.matchesEnded);

    Metric(out, "arena_frame_seconds", "histogram", "Time one server frame took, sleep excluded.");
    // Prometheus buckets are cumulative while the snapshot's are not: counts of 3, 2 and 4 in the
    // first three come out as 3, 5 and 9.
    uint64_t cumulative = 0;
    for (size_t i = 0; i < kFrameBuckets.size(); ++i) {
        cumulative += s.frameBuckets[i];
        out += fmt::format("arena_frame_seconds_bucket{{le=\"{}\"}} {}\n", kFrameBuckets[i], cumulative);
    }
    // The extra bucket for frames over 1 s is left out of the loop. The +Inf line must equal the
    // count line, and s.frames supplies both.
    out += fmt::format("arena_frame_seconds_bucket{{le=\"+Inf\"}} {}\n", s.frames);
    out += fmt::format("arena_frame_seconds_sum {:.6f}\narena_frame_seconds_count {}\n", s.frameSecondsSum, s.frames);

    const NetTraffic& t = s.traffic;
    Metric(out, "arena_net_received_bytes_total", "counter", "Bytes of the packets clients sent.");
    out += fmt::format("arena_net_received_bytes_total {}\n", t.bytesIn);
    Metric(out, "arena_net_received_messages_total", "counter", "Packets clients sent.");
    out += fmt::format("arena_net_received_messages_total {}\n", t.messagesIn);
    Metric(out, "arena_net_sent_bytes_total", "counter", "Bytes of the packets queued to clients.");
    out += fmt::format("arena_net_sent_bytes_total {}\n", t.bytesOut);
    Metric(out, "arena_net_sent_messages_total", "counter", "Packets queued to clients.");
    out += fmt::format("arena_net_sent_messages_total {}\n", t.messagesOut);
    Metric(out, "arena_refused_moves_total", "counter", "Moves of players refused as too far; the owner is put back.");
    out += fmt::format("arena_refused_moves_total {}\n", t.refusedPoses);
    Metric(out, "arena_dropped_connections_total", "counter", "Connections that ended, refused ones included, by reason.");
    // Slot 0 is "none", which is no reason for a drop, so the series start at slot 1.
    for (size_t i = 1; i < NetTraffic::ReasonSlots; ++i)
        out += fmt::format("arena_dropped_connections_total{{reason=\"{}\"}} {}\n", kReasonNames[i], t.dropped[i]);
    Metric(out, "arena_half_open_connects", "gauge",
           "Connects whose handshake has not completed (not connections).");
    out += fmt::format("arena_half_open_connects {}\n", t.handshakesPending);
    Metric(out, "arena_half_open_connects_dropped_total", "counter",
           "Half-open connects dropped: silent past the handshake timeout, or pushed out when the slots ran "
           "low.");
    out += fmt::format("arena_half_open_connects_dropped_total {}\n", t.handshakesDropped);
    return out;
}

// The handler captures this and the HTTP thread calls it, so the endpoint must stay at one
// address, which the deleted copy operations ensure.
MetricsEndpoint::MetricsEndpoint()
    : http(HttpServerSettings{}, [this](std::string_view path) { return Page(path); }) {}

MetricsEndpoint::~MetricsEndpoint() {
    Stop();
}

bool MetricsEndpoint::Start(const std::string& address, int wanted, std::string& error) {
    if (!http.Start(address, wanted, error)) return false;
    port = http.Port();
    return true;
}

HttpResponse MetricsEndpoint::Page(std::string_view path) const {
    if (path == "/healthz") {
        // One copy, so that serving and takenAt come from the same frame. Before the first Publish
        // serving is false and the answer is 503; a serving snapshot that is 6 s old gives 503 as
        // well, since kStallLimit is 5 s.
        const MetricsSnapshot s = Latest();
        // Serving, and the frame loop still turns: a stuck frame must not look healthy.
        const bool fresh = std::chrono::steady_clock::now() - s.takenAt < kStallLimit;
        return HttpResponse{s.serving && fresh ? 200 : 503, "text/plain",
                            !s.serving ? "not serving\n"
                            : fresh    ? "ok\n"
                                       : "frame loop stalled\n"};
    }
    if (path == "/metrics")
        return HttpResponse{200, kMetricsType, RenderMetrics(Latest()) + RenderHttpCounts(http.Counts())};
    return HttpResponse{404, "text/plain", "not found: /healthz and /metrics are served\n"};
}

void MetricsEndpoint::Publish(const MetricsSnapshot& snapshot) {
    std::lock_guard lock(mutex);
    latest = snapshot;
}

// Returns a copy, so the lock is held for the copying alone and a slow render does not hold up
// Publish.
MetricsSnapshot MetricsEndpoint::Latest() const {
    std::lock_guard lock(mutex);
    return latest;
}

void MetricsEndpoint::Stop() {
    http.Stop();
}

void MetricsFrameHook::PollInput() {
    frameStart = std::chrono::steady_clock::now();
    inFrame = true;
}

void MetricsFrameHook::NetworkSend() {
    const auto now = std::chrono::steady_clock::now();
    // A send slot without a PollInput before it counts no frame but still publishes.
    if (inFrame) {
        const double seconds = std::chrono::duration<double>(now - frameStart).count();
        // Finds the first bound that is not below the time: 0.012 s passes 0.001 to 0.01 and lands
        // in index 4 (0.02), exactly 0.01 s stays in index 3, and 2 s falls through to index 10,
        // the extra slot.
        size_t bucket = 0;
        while (bucket < kFrameBuckets.size() && seconds > kFrameBuckets[bucket]) ++bucket;
        ++current.frameBuckets[bucket];
        ++current.frames;
        current.frameSecondsSum += seconds;
        inFrame = false;
    }
    BaseNetworkGameManager* m = BaseNetworkGameManager::Singleton();
    // False when m is null, so the reads below that test serving need no null check of their own.
    current.serving = m != nullptr && m->IsServerActive();
    current.connections = current.serving ? m->ConnectionCount() : 0;
    current.players = current.serving ? m->PlayerCount() : 0;
    current.characters = 0;
    if (current.serving)
        for (const auto& c : m->Characters()) current.characters += c.Get() != nullptr ? 1 : 0;
    current.phase = !current.serving ? "starting" : m->IsMatchEnded() ? "ended" : "playing";
    current.matchesEnded = cycle.Get() != nullptr ? cycle->Played() : 0;
    // Without a manager the last traffic totals stay, so the counters do not fall back to 0.
    if (m != nullptr) current.traffic = m->ServerTraffic();
    current.takenAt = now;
    if (endpoint != nullptr) endpoint->Publish(current);
    if (current.serving && !servingSeen) {
        // Never cleared, so onServing runs once even if serving stops and resumes. The endpoint,
        // when there is one, has been handed the serving snapshot by then.
        servingSeen = true;
        if (onServing) onServing();
    }
}

}  // namespace arena::server
