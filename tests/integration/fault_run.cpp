// fault-run: a longer match over a bad link, by hand. arena-server, the fault proxy in front of it
// and arena-headless fighters joining through it; one more fighter is killed with SIGKILL a third
// of the way in. Prints what the proxy did to the traffic, how long the server took to let go of
// the killed client, whether every table agreed at the end, and the verdict.
//
//   fault-run [--rule Deathmatch|BattleRoyale] [--seconds 60] [--fighters 3] [--bots 4]
//             [--zone-time-scale 1] [proxy flags: --loss 0.05 --delay-ms 60 --jitter-ms 20
//             --duplicate 0.01 --reorder 0.02 --seed N]
//
// A deathmatch lasts --seconds, with --bots bots. A battle royale is played on the island to its
// last survivor (the room filled with the rule's own bots; --seconds, default 300, bounds the wait
// for its end); the fighters join during its gathering, and besides the tables the run checks the
// places the server decided: one winner, no place given twice, one for every fighter still there.
// Everything stays on the loopback and stops by itself: the server runs at most seconds + 60.

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <algorithm>

#include "tests/integration/fault_rig.h"
#include "tests/support/test_support.h"
#include "tools/udp-fault-proxy/proxy_options.h"

using namespace arena::testing;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    int seconds = 0, fighterCount = 3, bots = 4;
    std::string rule = "Deathmatch", zoneTimeScale = "1";
    // Unknown flags are the proxy's; its own parser reads them against a stand-in upstream.
    std::vector<std::string> proxyArgs{"--upstream", "127.0.0.1:1", "--seed",
                                       std::to_string(std::random_device{}())};
    proxyArgs.insert(proxyArgs.end(), {"--loss", "0.05", "--delay-ms", "60", "--jitter-ms", "20",
                                       "--duplicate", "0.01", "--reorder", "0.02"});
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--rule")
            rule = value;
        else if (flag == "--zone-time-scale")
            zoneTimeScale = value;
        else if (flag == "--seconds")
            seconds = std::atoi(value.c_str());
        else if (flag == "--fighters")
            fighterCount = std::atoi(value.c_str());
        else if (flag == "--bots")
            bots = std::atoi(value.c_str());
        else
            proxyArgs.insert(proxyArgs.end(), {flag, value});
    }
    const bool royale = rule == "BattleRoyale";
    if (seconds == 0) seconds = royale ? 300 : 60;
    arena::tools::ProxySettings parsed;
    bool help = false;
    std::string error;
    if ((!royale && rule != "Deathmatch") || seconds < 20 || seconds > 600 || fighterCount < 1 ||
        fighterCount > 8 || bots < 0 || bots > 20 || !arena::tools::ParseProxyArgs(proxyArgs, parsed, help, error)) {
        std::fprintf(stderr,
                     "fault-run: --rule Deathmatch|BattleRoyale, --seconds 20-600, --fighters 1-8, --bots 0-20 %s\n",
                     error.c_str());
        return 2;
    }
    const arena::tools::FaultSettings& faults = parsed.faults;
    if (royale)
        std::printf("fault-run: battle royale (zone time scale %s, at most %d s), %d fighters + 1 killed, "
                    "the rule's bots; ",
                    zoneTimeScale.c_str(), seconds, fighterCount);
    else
        std::printf("fault-run: %d s deathmatch, %d fighters + 1 killed, %d bots; ", seconds, fighterCount, bots);
    std::printf("loss %.3f, delay %.0f +- %.0f ms, duplicate %.3f, reorder %.3f, seed %llu\n", faults.loss,
                faults.delayMs, faults.jitterMs, faults.duplicate, faults.reorder,
                static_cast<unsigned long long>(faults.seed));
    std::fflush(stdout);

    TempDir work;
    FaultRig rig(work.Path());
    // The server's own bad values (a zone time scale out of range) show in its log below.
    const std::vector<std::string> serverArgs =
        royale ? std::vector<std::string>{"-gameRule", "BattleRoyale", "--zone-time-scale", zoneTimeScale,
                                          "--exit-after-match", "--duration", std::to_string(seconds + 60)}
               : std::vector<std::string>{"-gameRule", "Deathmatch", "-gameBotCount", std::to_string(bots),
                                          "--rule-config", "MatchTime=" + std::to_string(seconds),
                                          "--exit-after-match", "--duration", std::to_string(seconds + 60)};
    const auto startedAt = Clock::now();
    if (!rig.StartServer(serverArgs) ||
        !rig.StartProxy(faults)) {
        const auto code = rig.Server() ? rig.Server()->WaitExit(1) : std::nullopt;
        std::fprintf(stderr, "fault-run: the server (exit code %d) or the proxy did not start\n%s",
                     code ? *code : -1, rig.Logs().c_str());
        return 1;
    }
    for (int i = 0; i < fighterCount; ++i) rig.StartFighter("f" + std::to_string(i + 1), i + 1, seconds + 60);
    ChildProcess& victim = rig.StartFighter("victim", 99, seconds + 60);
    ChildProcess& server = *rig.Server();

    // A battle royale's gathering is over when the flight starts: who has no character by then
    // sits the match out.
    if (royale && server.WaitFor("phase", {"state=WaitingForFirstCircle"}, 30)) {
        const double over = std::chrono::duration<double>(Clock::now() - startedAt).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the last character's way over
        int joined = 0;
        for (const auto& f : rig.Fighters()) {
            f->Pump();
            joined += f->Has("joined") ? 1 : 0;
        }
        std::printf("gathering over after %.1f s, %d of %zu fighters in\n", over, joined, rig.Fighters().size());
    }
    // The victim dies without a word a third of the way in (a battle royale's: 10 s after the
    // gathering, as its length is not known).
    double cleanup = -1;
    const auto victimAdded = server.WaitFor("player_added", {"name=victim"}, 30);
    if (victimAdded) {
        std::this_thread::sleep_for(std::chrono::seconds(royale ? 10 : seconds / 3));
        const auto killedAt = Clock::now();
        rig.KillFighter(victim);
        if (server.WaitFor("client_disconnected", {"id=" + ChildProcess::Field(*victimAdded, "id")}, 30))
            cleanup = std::chrono::duration<double>(Clock::now() - killedAt).count();
    }
    const bool ended = server.WaitFor("match_ended", {}, seconds + 30).has_value();
    if (ended)
        std::printf("match ended after %.1f s\n", std::chrono::duration<double>(Clock::now() - startedAt).count());
    std::vector<std::string> leftOut;
    std::vector<std::string> problems =
        ended ? rig.CompareFinalTables(15, {.leaveOutGone = royale, .places = royale}, &leftOut)
              : std::vector<std::string>{"no match end"};
    // The victim is not expected to see the end.
    std::erase_if(problems, [](const std::string& p) { return p.rfind("victim", 0) == 0; });
    std::erase(leftOut, "victim");
    if (royale && ended) {
        std::vector<std::string> there;
        for (const std::string& name : rig.FighterNames())
            if (name != "victim" && std::find(leftOut.begin(), leftOut.end(), name) == leftOut.end())
                there.push_back(name);
        if (there.empty()) problems.push_back("no fighter was there at the end");
        std::string places;
        for (const std::string& p : CheckPlaces(server, there, &places)) problems.push_back(p);
        std::printf("places:%s\n", places.c_str());
        for (const std::string& name : leftOut) std::printf("left out (gone or came late): %s\n", name.c_str());
    }
    if (cleanup < 0) problems.push_back("the killed client was not cleaned up");
    rig.StopProxy();

    const arena::tools::ProxyStats s = rig.ProxyStats();
    for (const auto& [side, f] : {std::pair{"to server", s.toServer}, std::pair{"to clients", s.toClient}})
        std::printf(
            "%-10s received %llu, dropped %llu (%.1f %%), delayed %llu, duplicated %llu, reordered %llu, "
            "sent %llu\n",
            side, (unsigned long long)f.received, (unsigned long long)f.dropped,
            f.received ? 100.0 * f.dropped / f.received : 0.0, (unsigned long long)f.delayed,
            (unsigned long long)f.duplicated, (unsigned long long)f.reordered, (unsigned long long)f.sent);
    std::printf("cleanup after SIGKILL: %.2f s\n", cleanup);
    for (const std::string& p : problems) std::printf("problem: %s\n", p.c_str());
    std::printf("tables agreed: %s\nverdict: %s\n", problems.empty() ? "yes" : "no",
                problems.empty() ? "PASS" : "FAIL");
    if (!problems.empty()) {
        for (const auto& f : rig.Fighters()) f->Pump();
        server.Pump();
        std::fprintf(stderr, "%s", rig.Logs().c_str());
    }
    return problems.empty() ? 0 : 1;
}
