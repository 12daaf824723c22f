// handshake-flood-run: a bounded load run of the dedicated server under a flood of half-open
// connects. It starts arena-server on 127.0.0.1 with its metrics endpoint, sends hand-made ENet
// connects that are never acknowledged (ConnectFlooder: --rate a second from --ports source ports),
// starts a real client (match-test-client) every --every seconds while the flood goes on, and
// prints how long each took to join, what the metrics said of the half-open connects once a
// second, how long the server held on to one, its warnings and its CPU share.
//
//   handshake-flood-run [--rate 1000] [--ports 200] [--seconds 20] [--every 2] [--server PATH]
//
// --server runs another build of arena-server (for a before/after comparison).
// Everything stays on the loopback and stops by itself: the server runs at most seconds + 20.

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/integration/child_process.h"
#include "tests/support/connect_flooder.h"
#include "tests/support/test_support.h"

using namespace arena::testing;
using Clock = std::chrono::steady_clock;

namespace {

size_t CountOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    int rate = 1000, ports = 200;
    double seconds = 20, every = 2;
    std::string program = (BinaryDir() / "apps" / "arena-server" / "arena-server").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--rate")
            rate = std::stoi(value);
        else if (flag == "--ports")
            ports = std::stoi(value);
        else if (flag == "--seconds")
            seconds = std::stod(value);
        else if (flag == "--every")
            every = std::stod(value);
        else if (flag == "--server")
            program = value;
    }
    if (rate < 1 || rate > 20000 || ports < 1 || ports > 1000 || seconds < 5 || seconds > 120 ||
        every < 0.5) {
        std::fprintf(
            stderr, "handshake-flood-run: --rate 1-20000, --ports 1-1000, --seconds 5-120, --every >= 0.5\n");
        return 2;
    }
    TempDir dir;
    ChildProcess server(program,
                        {"-gameServerPort", "0", "-gameRule", "Deathmatch", "--metrics-port", "0", "--assets",
                         (SourceDir() / "assets").string(), "--data-dir", (dir.Path() / "server").string(),
                         "--duration", std::to_string(seconds + 20)},
                        dir.Path() / "server.log");
    const auto listening = server.WaitFor("metrics_listening", {}, 20);
    const auto started = server.WaitFor("server_started", {}, 20);
    if (!listening || !started) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const std::string port = ChildProcess::Field(*started, "port");
    const int pid = std::stoi(ChildProcess::Field(*started, "pid"));
    httplib::Client http("127.0.0.1", std::stoi(ChildProcess::Field(*listening, "port")));
    http.set_read_timeout(2);
    std::printf(
        "handshake-flood-run: %d half-open connects a second from %d ports for %.0f s, a client every %.1f "
        "s\n",
        rate, ports, seconds, every);

    const double cpuFrom = ProcessCpuSeconds(pid);
    const auto from = Clock::now();
    ConnectFlooder flood({.port = static_cast<uint16_t>(std::stoi(port)),
                          .sockets = ports,
                          .perSecond = rate,
                          .seconds = seconds});
    struct Join {
        std::unique_ptr<ChildProcess> client;
        Clock::time_point startedAt;
        double took = -1;
    };
    std::vector<Join> joins;
    double nextClient = 1, nextScrape = 0;
    double peakHalfOpen = 0, dropped = 0;
    for (double t = 0; t < seconds + 5; t = std::chrono::duration<double>(Clock::now() - from).count()) {
        if (t >= nextClient && t < seconds - 1) {
            nextClient += every;
            const std::string name = "p" + std::to_string(joins.size());
            joins.push_back({std::make_unique<ChildProcess>(
                                 BinaryDir() / "tests" / "match-test-client",
                                 std::vector<std::string>{"--port", port, "--name", name, "--duration",
                                                          std::to_string(seconds + 10)},
                                 dir.Path() / (name + ".log")),
                             Clock::now()});
        }
        for (Join& j : joins) {
            if (j.took >= 0) continue;
            j.client->Pump();
            if (j.client->Has("local_player"))
                j.took = std::chrono::duration<double>(Clock::now() - j.startedAt).count();
        }
        if (t >= nextScrape) {
            nextScrape += 1;
            if (auto res = http.Get("/metrics"); res && res->status == 200) {
                const double halfOpen = MetricSample(res->body, "arena_half_open_connects");
                dropped = MetricSample(res->body, "arena_half_open_connects_dropped_total");
                peakHalfOpen = std::max(peakHalfOpen, halfOpen);
                std::printf("t=%4.1f s  half_open=%.0f dropped_total=%.0f connections=%.0f\n", t, halfOpen,
                            dropped, MetricSample(res->body, "arena_connections"));
                std::fflush(stdout);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    flood.Join();
    const double wall = std::chrono::duration<double>(Clock::now() - from).count();
    const double cpu = (ProcessCpuSeconds(pid) - cpuFrom) / wall;

    std::vector<double> took;
    for (const Join& j : joins)
        if (j.took >= 0) took.push_back(j.took);
    std::sort(took.begin(), took.end());
    std::printf("sent=%llu answered=%llu longest_answer=%.2f s peak_half_open=%.0f dropped_total=%.0f\n",
                static_cast<unsigned long long>(flood.Sent()),
                static_cast<unsigned long long>(flood.Answered()), flood.LongestAnswerSeconds(), peakHalfOpen,
                dropped);
    if (took.empty())
        std::printf("joined=0/%zu\n", joins.size());
    else
        std::printf("joined=%zu/%zu join_seconds min=%.2f median=%.2f max=%.2f\n", took.size(), joins.size(),
                    took.front(), took[took.size() / 2], took.back());
    std::ifstream log(server.StderrFile());
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    std::printf("server_cpu=%.0f%% warnings=%zu (one a second at most)\n", cpu * 100,
                CountOf(text, "half-open connects: "));
    return took.size() == joins.size() ? 0 : 1;
}
