// metrics-load-run: a bounded load run of the dedicated server's metrics endpoint under a crowd.
// It starts arena-server (a deathmatch with bots, --metrics-port 0, --stats) on 127.0.0.1, probes
// /healthz for a quiet while, then brings a crowd of silent and slow connections (HttpAttacker)
// and probes on; it prints, for each phase, how many probes were answered within the fleet's one
// second and how long they took, and the server's frame times from its stats lines.
//
//   metrics-load-run [--idle 1000] [--slow 200] [--sources 1] [--opens 5000] [--seconds 20] [--server PATH]
//
// --sources spreads the crowd over that many loopback addresses (127.0.0.2 on); --opens bounds
// the crowd's new connections a second (reopens of those the server closed), all sources
// together; --server runs
// another build of arena-server (for a before/after comparison). Everything stays on the
// loopback and stops by itself: the server runs at most quiet + crowd seconds + 20.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/integration/child_process.h"
#include "tests/integration/http_attacker.h"
#include "tests/support/test_support.h"

using namespace arena::testing;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kQuietSeconds = 5;
constexpr double kProbeTimeout = 1;  ///< what a fleet's liveness probe waits by default
constexpr auto kProbeEvery = std::chrono::milliseconds(100);

struct Phase {
    std::vector<double> answered;  ///< seconds each answered probe took
    int probes = 0;
    std::vector<double> frameAvgMs, frameMaxMs;
    double cpuShare = 0;  ///< the server's CPU time over the phase, as a share of one core
};

/// Probes /healthz every 100 ms (or as soon as the last one gave up) for `seconds`.
void Probe(uint16_t port, double seconds, Phase& phase) {
    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
        const auto next = Clock::now() + kProbeEvery;
        const HttpProbe p = ProbeHttp(port, "/healthz", kProbeTimeout);
        ++phase.probes;
        if (p.answered && p.status == 200) phase.answered.push_back(p.seconds);
        std::this_thread::sleep_until(next);
    }
}

/// The frame times of the stats lines read since line `from`.
void ReadStats(ChildProcess& server, size_t from, Phase& phase) {
    server.Pump();
    for (size_t i = from; i < server.Lines().size(); ++i) {
        const std::string& line = server.Lines()[i];
        if (line.rfind("event=stats ", 0) != 0) continue;
        phase.frameAvgMs.push_back(std::stod(ChildProcess::Field(line, "frame_ms_avg")));
        phase.frameMaxMs.push_back(std::stod(ChildProcess::Field(line, "frame_ms_max")));
    }
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<size_t>(share * static_cast<double>(values.size())))];
}

void Print(const char* name, const Phase& p) {
    double avg = 0;
    for (double v : p.frameAvgMs) avg += v / static_cast<double>(p.frameAvgMs.size());
    std::printf(
        "%s: answered=%zu/%d probe_ms_p50=%.1f p99=%.1f max=%.1f frame_ms_avg=%.2f frame_ms_max=%.2f "
        "server_cpu=%.0f%%\n",
        name, p.answered.size(), p.probes, Percentile(p.answered, 0.5) * 1000,
        Percentile(p.answered, 0.99) * 1000, Percentile(p.answered, 1.0) * 1000, avg,
        Percentile(p.frameMaxMs, 1.0), p.cpuShare * 100);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int idle = 1000, slow = 200, sources = 1, opens = 5000;
    double seconds = 20;
    std::string program = (BinaryDir() / "apps" / "arena-server" / "arena-server").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--idle")
            idle = std::stoi(value);
        else if (flag == "--slow")
            slow = std::stoi(value);
        else if (flag == "--sources")
            sources = std::stoi(value);
        else if (flag == "--opens")
            opens = std::stoi(value);
        else if (flag == "--seconds")
            seconds = std::stod(value);
        else if (flag == "--server")
            program = value;
    }
    if (seconds < 5 || seconds > 120 || idle < 0 || slow < 0 || idle + slow > 5000 || sources < 1 ||
        sources > 200 || opens < sources || opens > 1000000) {
        std::fprintf(stderr,
                     "metrics-load-run: --seconds 5-120, --idle + --slow up to 5000, --sources 1-200, "
                     "--opens sources-1000000\n");
        return 2;
    }
    TempDir dir;
    ChildProcess server(program,
                        {"-gameServerPort", "0", "-gameRule", "Deathmatch", "-gameBotCount", "8",
                         "--rule-config", "MatchTime=600", "--metrics-port", "0", "--stats", "--assets",
                         (SourceDir() / "assets").string(), "--data-dir", (dir.Path() / "server").string(),
                         "--duration", std::to_string(kQuietSeconds + seconds + 20)},
                        dir.Path() / "server.log");
    const auto listening = server.WaitFor("metrics_listening", {}, 20);
    const auto started = listening ? server.WaitFor("server_started", {}, 20) : std::nullopt;
    if (!started) {
        std::fprintf(stderr, "metrics-load-run: the server did not start\n");
        return 1;
    }
    const int pid = std::stoi(ChildProcess::Field(*started, "pid"));
    // Over a phase of `seconds` that began at `cpuFrom` CPU seconds.
    const auto cpuShare = [pid](double cpuFrom, Clock::time_point from) {
        return (ProcessCpuSeconds(pid) - cpuFrom) / std::chrono::duration<double>(Clock::now() - from).count();
    };
    const auto port = static_cast<uint16_t>(std::stoi(ChildProcess::Field(*listening, "port")));
    // Until the match serves: /healthz is 503 before.
    for (int i = 0; i < 100 && ProbeHttp(port, "/healthz", 1).status != 200; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

    Phase quiet, crowded;
    size_t from = server.Lines().size();
    double cpuFrom = ProcessCpuSeconds(pid);
    Clock::time_point phaseFrom = Clock::now();
    Probe(port, kQuietSeconds, quiet);
    quiet.cpuShare = cpuShare(cpuFrom, phaseFrom);
    ReadStats(server, from, quiet);
    Print("quiet", quiet);

    from = server.Lines().size();
    std::vector<std::unique_ptr<HttpAttacker>> crowd;
    for (int s = 0; s < sources; ++s) {
        HttpCrowd c{.port = port, .idle = idle / sources, .slow = slow / sources, .seconds = seconds + 1};
        c.opensPerSecond = opens / sources;
        c.source = "127.0.0." + std::to_string(2 + s);
        crowd.push_back(std::make_unique<HttpAttacker>(c));
    }
    // The crowd gathers for a second before the probes count.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    cpuFrom = ProcessCpuSeconds(pid);
    phaseFrom = Clock::now();
    Probe(port, seconds, crowded);
    crowded.cpuShare = cpuShare(cpuFrom, phaseFrom);
    uint64_t opened = 0, closed = 0;
    for (auto& a : crowd) {
        a->Join();
        opened += a->Opened();
        closed += a->ClosedByServer();
    }
    ReadStats(server, from, crowded);
    char name[128];
    std::snprintf(name, sizeof name, "crowd idle=%d slow=%d sources=%d opens=%d", idle, slow, sources, opens);
    Print(name, crowded);
    std::printf("crowd: opened=%llu closed_by_server=%llu\n", static_cast<unsigned long long>(opened),
                static_cast<unsigned long long>(closed));
    return 0;
}
