#pragma once
// The server's metrics endpoint: /healthz and /metrics (Prometheus text) over HTTP, served on
// its own thread (HttpServer). The frame never waits on a scrape: once a frame it hands over a
// snapshot of its counters under a short lock, and the HTTP thread renders whatever snapshot it
// last got.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "apps/arena-server/http_server.h"
#include "engine/app/frame_loop.h"
#include "engine/net/net_traffic.h"
#include "engine/scene/ref.h"

namespace arena {

class BaseNetworkGameManager;

namespace server {

class MatchCycle;

/// Upper bounds (seconds) of the frame-time buckets; a last one counts everything.
inline constexpr std::array<double, 10> kFrameBuckets = {0.001, 0.002, 0.005, 0.01, 0.02,
                                                         0.033, 0.05,  0.1,   0.25, 1.0};

struct MetricsSnapshot {
    bool serving = false;  ///< the match server accepts players
    int connections = 0;
    int players = 0;
    int characters = 0;
    std::string phase = "starting";  ///< starting, playing, ended
    int matchesEnded = 0;
    std::array<uint64_t, kFrameBuckets.size() + 1> frameBuckets{};  ///< per bucket, not cumulative
    uint64_t frames = 0;
    double frameSecondsSum = 0;
    NetTraffic traffic;
    std::chrono::steady_clock::time_point takenAt{};
};

/// The snapshot in the Prometheus text format (version 0.0.4).
std::string RenderMetrics(const MetricsSnapshot& snapshot);

class MetricsEndpoint {
public:
    /// A frame loop that has not handed over a snapshot for this long reads as unhealthy.
    static constexpr std::chrono::seconds kStallLimit{5};

    MetricsEndpoint();
    ~MetricsEndpoint();
    MetricsEndpoint(const MetricsEndpoint&) = delete;
    MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;

    /// Binds address:port (0 takes a free port) and starts serving; false with `error` set
    /// when the address cannot be bound.
    bool Start(const std::string& address, int port, std::string& error);
    /// The bound port; 0 before Start.
    int Port() const { return port; }
    void Publish(const MetricsSnapshot& snapshot);
    void Stop();

private:
    MetricsSnapshot Latest() const;

    HttpResponse Page(std::string_view path) const;

    mutable std::mutex mutex;
    MetricsSnapshot latest;
    int port = 0;
    /// Last: its thread reads the members above, so it goes first.
    HttpServer http;
};

/// Takes the frame's time (from the first slot of the frame to the last) and, at the end of each
/// frame, hands the endpoint a snapshot. Add it after the network manager, so that its send slot
/// runs last.
class MetricsFrameHook : public EngineSystem {
public:
    MetricsEndpoint* endpoint = nullptr;  ///< null: only counts
    Ref<MatchCycle> cycle;
    /// Called once, at the end of the first frame in which the server accepts players.
    std::function<void()> onServing;

    void PollInput() override;
    void NetworkSend() override;

    const MetricsSnapshot& Current() const { return current; }

private:
    std::chrono::steady_clock::time_point frameStart{};
    bool inFrame = false;
    bool servingSeen = false;
    MetricsSnapshot current;
};

}  // namespace server
}  // namespace arena
