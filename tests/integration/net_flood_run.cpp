// net-flood-run: a bounded load run of the dedicated server under a flood of garbage datagrams.
// For each rate it starts arena-server on 127.0.0.1, floods its port with random datagrams, starts
// real clients (match-test-client) while the flood goes on, and prints per rate how many joined,
// how many were still playing when the flood ended, and the server's CPU share meanwhile.
//
//   net-flood-run [--rates 20000,50000,100000] [--joins 8] [--seconds 12] [--server PATH]
//
// --server runs another build of arena-server (for a before/after comparison).
// Everything stays on the loopback and stops by itself: each server runs at most seconds + 20.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/integration/child_process.h"
#include "tests/integration/garbage_sender.h"
#include "tests/support/test_support.h"

using namespace arena::testing;
using Clock = std::chrono::steady_clock;

namespace {

struct Result {
    int rate = 0;
    uint64_t sent = 0;
    int joined = 0;
    int playing = 0;
    double cpu = 0;
};

Result RunOne(const std::string& program, int rate, int joins, double seconds, const TempDir& dir) {
    Result result;
    result.rate = rate;
    const std::string label = std::to_string(rate);
    ChildProcess server(program,
                        {"-gameServerPort", "0", "-gameMaxConnections", "16", "--assets",
                         (SourceDir() / "assets").string(), "--data-dir", (dir.Path() / label).string(),
                         "--duration", std::to_string(seconds + 20)},
                        dir.Path() / ("server-" + label + ".log"));
    const auto started = server.WaitFor("server_started", {}, 20);
    if (!started) {
        std::fprintf(stderr, "server did not start\n");
        return result;
    }
    const auto port = static_cast<uint16_t>(std::stoi(ChildProcess::Field(*started, "port")));
    const int pid = std::stoi(ChildProcess::Field(*started, "pid"));

    GarbageSender flood(port, rate, seconds);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto from = Clock::now();
    const double cpuFrom = ProcessCpuSeconds(pid);
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (int i = 0; i < joins; ++i) {
        const std::string name = "p" + std::to_string(i);
        clients.push_back(std::make_unique<ChildProcess>(
            BinaryDir() / "tests" / "match-test-client",
            std::vector<std::string>{"--port", std::to_string(port), "--name", name, "--duration",
                                     std::to_string(seconds + 5)},
            dir.Path() / ("client-" + label + "-" + name + ".log")));
    }
    // A join counts when the client has its own player within ten seconds of starting.
    const auto joinDeadline = Clock::now() + std::chrono::seconds(10);
    for (auto& c : clients) {
        const double left = std::chrono::duration<double>(joinDeadline - Clock::now()).count();
        if (c->WaitFor("local_player", {}, left > 0 ? left : 0.01)) ++result.joined;
    }
    flood.Join();
    const double wall = std::chrono::duration<double>(Clock::now() - from).count();
    result.cpu = (ProcessCpuSeconds(pid) - cpuFrom) / wall;
    result.sent = flood.Sent();
    // Still playing: joined, then got score tables (once a second) and lost no connection.
    for (auto& c : clients) {
        c->Pump();
        bool joined = false, lost = false;
        int tablesAfterJoin = 0;
        for (const std::string& line : c->Lines()) {
            if (line.rfind("event=local_player", 0) == 0) joined = true;
            if (line.rfind("event=client_error", 0) == 0 || line.rfind("event=client_stopped", 0) == 0)
                lost = true;
            if (joined && line.rfind("event=scores", 0) == 0) ++tablesAfterJoin;
        }
        if (joined && !lost && tablesAfterJoin >= 2) ++result.playing;
    }
    return result;
}

std::vector<int> ParseRates(const std::string& text) {
    std::vector<int> rates;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) rates.push_back(std::stoi(part));
    return rates;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> rates = {20000, 50000, 100000};
    int joins = 8;
    double seconds = 12;
    std::string program = (BinaryDir() / "apps" / "arena-server" / "arena-server").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--rates") rates = ParseRates(value);
        else if (flag == "--joins") joins = std::stoi(value);
        else if (flag == "--seconds") seconds = std::stod(value);
        else if (flag == "--server") program = value;
    }
    if (seconds < 8 || seconds > 60 || joins < 1 || joins > 15) {
        std::fprintf(stderr, "net-flood-run: --seconds 8-60, --joins 1-15\n");
        return 2;
    }
    TempDir dir;
    for (int rate : rates) {
        if (rate < 0 || rate > 500000) continue;
        const Result r = RunOne(program, rate, joins, seconds, dir);
        std::printf("rate=%d sent=%llu joined=%d/%d playing=%d server_cpu=%.0f%%\n", r.rate,
                    static_cast<unsigned long long>(r.sent), r.joined, joins, r.playing, r.cpu * 100);
        std::fflush(stdout);
    }
    return 0;
}
