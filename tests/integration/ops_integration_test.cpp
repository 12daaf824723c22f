// arena-server's operations side between processes: its metrics endpoint scraped with a real HTTP
// client while match-test-client joins, and its life cycle reported to a stand-in for the fleet's
// SDK endpoint (an HTTP server in the test, on loopback).

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "tests/integration/http_attacker.h"
#include "tests/integration/process_fixture.h"
#include "tests/support/connect_flooder.h"

namespace arena::testing {
namespace {

/// An HTTP server on 127.0.0.1 that records the paths it is sent, in order.
class FakeSdk {
public:
    // Returns only once the server is running, so a caller that sees a port above 0 can hand it to
    // arena-server at once.
    FakeSdk() {
        // The pattern takes a POST to whatever path, so an unexpected call is recorded too and
        // shows up in the test's order check. Handlers run on the HTTP library's own threads,
        // hence the lock shared with Paths.
        http.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            paths.push_back(req.path);
            res.set_content("{}", "application/json");
        });
        // Binding happens here, before the thread starts, so `port` is set when the constructor
        // returns. If the bind fails, the loop below is skipped instead of waiting forever, and
        // the test's check on `port` reports it.
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        while (port > 0 && !http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The order matters: the listener thread returns only after stop, so joining first would hang.
    // Once it is joined, the members can be destroyed.
    ~FakeSdk() {
        http.stop();
        thread.join();
    }
    std::vector<std::string> Paths() {
        std::lock_guard lock(mutex);
        return paths;
    }
    int port = 0;

private:
    httplib::Server http;
    std::thread thread;
    std::mutex mutex;
    std::vector<std::string> paths;
};

// Settings for the server go through this process's environment, so a test has to set them before
// it launches the server.
class OpsProcesses : public ProcessTest {
protected:
    // The overwrite argument of 1 replaces the value left by an earlier test, whose temporary
    // folder was a different one.
    void SetUp() override { ASSERT_EQ(setenv("ARENA_DATA_DIR", (data.Path() / "tests").c_str(), 1), 0); }
    // Runs even when an ASSERT ended the test early, so the SDK port of one test never reaches the
    // next.
    void TearDown() override {
        unsetenv("AGONES_SDK_HTTP_PORT");
        ProcessTest::TearDown();
    }
};

/// Scrapes /metrics until `name` has at least `atLeast`, for up to 15 s; the last page.
std::string WaitForSample(httplib::Client& http, const std::string& name, double atLeast) {
    std::string page;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto res = http.Get("/metrics"); res && res->status == 200) {
            page = res->body;
            if (MetricSample(page, name) >= atLeast) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return page;
}

TEST_F(OpsProcesses, MetricsEndpointServesHealthAndCountersThatMove) {
    ChildProcess& server =
        LaunchServer({"-gameRule", "Deathmatch", "-gameBotCount", "2", "--metrics-port", "0"});
    const auto listening = server.WaitFor("metrics_listening", {"address=127.0.0.1"}, 20);
    ASSERT_TRUE(listening) << "the endpoint binds the server's address";
    const auto started = server.WaitFor("server_started", {}, 20);
    ASSERT_TRUE(started);
    httplib::Client http("127.0.0.1", std::stoi(ChildProcess::Field(*listening, "port")));
    http.set_read_timeout(5);

    std::string page = WaitForSample(http, "arena_characters", 2);
    auto health = http.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "ok\n");
    auto metrics = http.Get("/metrics");
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->status, 200);
    EXPECT_EQ(metrics->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_EQ(MetricSample(page, "arena_players"), 0);
    EXPECT_EQ(MetricSample(page, "arena_characters"), 2);
    EXPECT_EQ(MetricSample(page, "arena_match_phase{phase=\"playing\"}"), 1);
    EXPECT_EQ(MetricSample(page, "arena_match_phase{phase=\"ended\"}"), 0);
    EXPECT_GT(MetricSample(page, "arena_frame_seconds_count"), 0);
    EXPECT_EQ(MetricSample(page, "arena_frame_seconds_bucket{le=\"+Inf\"}"),
              MetricSample(page, "arena_frame_seconds_count"));
    EXPECT_NE(page.find("# TYPE arena_frame_seconds histogram"), std::string::npos);

    // A player joins, then leaves: players, characters, traffic and the drops by reason move.
    const double sentBefore = MetricSample(page, "arena_net_sent_bytes_total");
    ChildProcess& client =
        Start("alice", BinaryDir() / "tests" / "match-test-client",
              {"--port", ChildProcess::Field(*started, "port"), "--name", "alice", "--leave-after", "2"});
    ASSERT_TRUE(server.WaitFor("player_added", {"name=alice"}, 15));
    page = WaitForSample(http, "arena_players", 1);
    EXPECT_EQ(MetricSample(page, "arena_players"), 1);
    EXPECT_EQ(MetricSample(page, "arena_connections"), 1);
    EXPECT_EQ(MetricSample(page, "arena_characters"), 3);
    EXPECT_GT(MetricSample(page, "arena_net_received_messages_total"), 0);
    EXPECT_GT(MetricSample(page, "arena_net_received_bytes_total"), 0);
    EXPECT_GT(MetricSample(page, "arena_net_sent_bytes_total"), sentBefore);
    EXPECT_GT(MetricSample(page, "arena_net_sent_messages_total"), 0);
    EXPECT_EQ(MetricSample(page, "arena_dropped_connections_total{reason=\"closed\"}"), 0);
    ASSERT_TRUE(client.WaitFor("leaving", {}, 10));
    page = WaitForSample(http, "arena_dropped_connections_total{reason=\"closed\"}", 1);
    EXPECT_EQ(MetricSample(page, "arena_dropped_connections_total{reason=\"closed\"}"), 1);
    EXPECT_EQ(MetricSample(page, "arena_players"), 0);
    EXPECT_EQ(MetricSample(page, "arena_refused_moves_total"), 0);

    auto other = http.Get("/");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
    auto deeper = http.Get("/metrics/extra");
    ASSERT_TRUE(deeper);
    EXPECT_EQ(deeper->status, 404);
}

// The fleet's liveness probe must not restart a live match because others hold the port: a
// crowd of silent connections and of ones that send their request a byte a second, from another
// loopback address and from the probe's own, while the probe asks every 300 ms.
TEST_F(OpsProcesses, HealthAnswersEveryProbeWhileACrowdHoldsTheMetricsPort) {
    ChildProcess& server = LaunchServer({"--metrics-port", "0"});
    const auto listening = server.WaitFor("metrics_listening", {}, 20);
    ASSERT_TRUE(listening);
    ASSERT_TRUE(server.WaitFor("server_started", {}, 20));
    const auto port = static_cast<uint16_t>(std::stoi(ChildProcess::Field(*listening, "port")));
    HttpProbe first;
    for (int i = 0; i < 50 && first.status != 200; ++i) {
        first = ProbeHttp(port, "/healthz", 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(first.status, 200) << "healthy before the crowd comes";

    HttpAttacker elsewhere({.port = port, .idle = 300, .slow = 40, .seconds = 6, .source = "127.0.0.2"});
    HttpAttacker sameSource({.port = port, .idle = 0, .slow = 4, .seconds = 6, .source = "127.0.0.1"});
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (int i = 0; i < 12; ++i) {
        // The fleet's probe gives up after a second; twice that is a miss here, whatever the load.
        const HttpProbe probe = ProbeHttp(port, "/healthz", 2);
        EXPECT_TRUE(probe.answered) << "probe " << i;
        EXPECT_EQ(probe.status, 200) << "probe " << i;
        EXPECT_EQ(probe.body, "ok\n") << "probe " << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    elsewhere.Join();
    sameSource.Join();
    EXPECT_GT(elsewhere.ClosedByServer(), 0u) << "the crowd was let go of";

    const HttpProbe metrics = ProbeHttp(port, "/metrics", 2);
    ASSERT_EQ(metrics.status, 200);
    EXPECT_GT(MetricSample(metrics.body, "arena_metrics_closed_connections_total{reason=\"late\"}"), 0);
    EXPECT_GT(MetricSample(metrics.body, "arena_metrics_closed_connections_total{reason=\"pushed_out\"}"), 0);
    EXPECT_NE(ReadFile(server.StderrFile()).find("[metrics] since the last line:"), std::string::npos);
}

// Connects that never complete their handshake, from many source ports: real clients still join
// at once, and the operator sees the half-open ones in the metrics and the log.
TEST_F(OpsProcesses, AFloodOfHalfOpenConnectsNeitherLocksTheRoomNorHidesFromTheOperator) {
    ChildProcess& server = LaunchServer({"-gameRule", "Deathmatch", "--metrics-port", "0"});
    const auto listening = server.WaitFor("metrics_listening", {}, 20);
    const auto started = server.WaitFor("server_started", {}, 20);
    ASSERT_TRUE(listening && started);
    httplib::Client http("127.0.0.1", std::stoi(ChildProcess::Field(*listening, "port")));
    http.set_read_timeout(5);
    const std::string port = ChildProcess::Field(*started, "port");
    constexpr double kFloodSeconds = 6;
    ConnectFlooder flood({.port = static_cast<uint16_t>(std::stoi(port)),
                          .sockets = 200,
                          .perSecond = 1000,
                          .seconds = kFloodSeconds});
    std::string page = WaitForSample(http, "arena_half_open_connects", 100);
    EXPECT_GE(MetricSample(page, "arena_half_open_connects"), 100) << "the flood is under way";
    EXPECT_EQ(MetricSample(page, "arena_connections"), 0);

    const auto joinFrom = std::chrono::steady_clock::now();
    ChildProcess& client = Start("alice", BinaryDir() / "tests" / "match-test-client",
                                 {"--port", port, "--name", "alice", "--duration", "20"});
    ASSERT_TRUE(client.WaitFor("local_player", {}, 5)) << "a real client joins at once";
    std::cerr << "joined in "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - joinFrom).count()
              << " s during the flood\n";
    page = WaitForSample(http, "arena_half_open_connects_dropped_total", 1000);
    EXPECT_GE(MetricSample(page, "arena_half_open_connects_dropped_total"), 1000);
    EXPECT_EQ(MetricSample(page, "arena_connections"), 1);
    flood.Join();
    EXPECT_GE(flood.Answered(), 4000u) << "the server took the connects";
    EXPECT_LT(flood.LongestAnswerSeconds(), 2.0) << "and let each go within its handshake time";
    EXPECT_FALSE(client.Has("client_error"));

    // One warning a second at most, each with its count.
    const std::string err = ReadFile(server.StderrFile());
    size_t warnings = 0;
    for (size_t at = err.find("half-open connects: "); at != std::string::npos;
         at = err.find("half-open connects: ", at + 1))
        ++warnings;
    EXPECT_GE(warnings, 3u);
    EXPECT_LE(warnings, static_cast<size_t>(kFloodSeconds) + 3);
    auto health = http.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST_F(OpsProcesses, MetricsPortAlreadyTakenIsAClearErrorAtStartUp) {
    httplib::Server holder;
    // `holder` lives to the end of the test, so the port stays taken while the server tries to
    // bind it.
    const int taken = holder.bind_to_any_port("127.0.0.1");
    ASSERT_GT(taken, 0);
    ChildProcess& server = LaunchServer({"--metrics-port", std::to_string(taken)});
    EXPECT_EQ(server.WaitExit(20), 1);
    EXPECT_TRUE(server.Has("error", {"reason=metrics_unavailable", "port=" + std::to_string(taken)}));
    EXPECT_FALSE(server.Has("server_started")) << "no match starts without its metrics";
    EXPECT_NE(ReadFile(server.StderrFile()).find("cannot serve metrics on 127.0.0.1:" + std::to_string(taken)),
              std::string::npos);
}

TEST_F(OpsProcesses, LifeCycleGoesToTheSdkAsReadyHealthThenShutdown) {
    // Must exist before the launch, since its port goes into the environment the server is
    // configured from.
    FakeSdk sdk;
    ASSERT_GT(sdk.port, 0);
    ASSERT_EQ(setenv("AGONES_SDK_HTTP_PORT", std::to_string(sdk.port).c_str(), 1), 0);
    ChildProcess& server = LaunchServer({"-gameRule", "Deathmatch", "--rule-config", "MatchTime=2",
                                         "--agones", "--agones-health", "0.2", "--exit-after-match"});
    ASSERT_TRUE(server.WaitFor("server_started", {}, 20));
    ASSERT_EQ(server.WaitExit(20), 0);
    // Read after the server has exited, so no later request can be missing from the list.
    const std::vector<std::string> paths = sdk.Paths();
    // Four is one /ready, at least two /health and one /shutdown.
    ASSERT_GE(paths.size(), 4u);
    EXPECT_EQ(paths.front(), "/ready");
    EXPECT_EQ(paths.back(), "/shutdown");
    // Checks everything between the first and the last path: with 5 paths, indices 1 to 3. Writing
    // i + 1 < size avoids the unsigned wrap that size - 1 would have on an empty list.
    for (size_t i = 1; i + 1 < paths.size(); ++i) EXPECT_EQ(paths[i], "/health") << "request " << i;
}

TEST_F(OpsProcesses, UnreachableSdkIsLoggedOnceAndTheMatchPlaysOut) {
    int closed = 0;
    {
        httplib::Server gone;
        // Yields a port number on which no request is answered, because this server never starts
        // to listen for them.
        closed = gone.bind_to_any_port("127.0.0.1");
    }
    ASSERT_GT(closed, 0);
    ASSERT_EQ(setenv("AGONES_SDK_HTTP_PORT", std::to_string(closed).c_str(), 1), 0);
    ChildProcess& server = LaunchServer({"-gameRule", "Deathmatch", "--rule-config", "MatchTime=2",
                                         "--agones", "--agones-health", "0.2", "--exit-after-match"});
    ASSERT_TRUE(server.WaitFor("match_ended", {}, 20));
    ASSERT_EQ(server.WaitExit(20), 0);
    const std::string err = ReadFile(server.StderrFile());
    size_t failures = 0;
    // Counts each "[agones]" tag in stderr, resuming one character past the last hit. The health
    // interval is short against the match, so a message for every failed call would push the count
    // above 1.
    for (size_t at = err.find("[agones]"); at != std::string::npos; at = err.find("[agones]", at + 1)) ++failures;
    EXPECT_EQ(failures, 1u) << err;
}

}  // namespace
}  // namespace arena::testing
