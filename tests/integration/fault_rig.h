#pragma once
// FaultRig: arena-server, the fault proxy in front of it (on a thread of this process) and
// arena-headless fighters that join through the proxy; and the check that a finished match ended
// on one table everywhere. Shared by the fault tests and the fault-run program.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/integration/child_process.h"
#include "tools/udp-fault-proxy/udp_fault_proxy.h"

namespace arena::testing {

/// What CompareFinalTables holds the fighters to beyond the server's table.
struct FinalTableCheck {
    /// A fighter that lost its connection before the end, or never got a character (it came after
    /// a battle royale's gathering), is left out of the comparison instead of being a problem.
    bool leaveOutGone = false;
    /// Each fighter's own place (its match_ended rank) is its row's place on the server's table.
    bool places = false;
};

/// 5 % loss each way, 60 ± 20 ms, 1 % duplicates, 2 % reordered.
tools::FaultSettings BadLink(uint64_t seed);

/// After a battle royale's end: the places the server decided (its event=rank lines) give one
/// winner, no place twice, and a place to each of `names`. One line per problem; `shown` (when
/// given) receives " name=place" for each of `names` ("-" for none).
std::vector<std::string> CheckPlaces(const ChildProcess& server, const std::vector<std::string>& names,
                                     std::string* shown = nullptr);

class FaultRig {
public:
    explicit FaultRig(std::filesystem::path workDir) : dir(std::move(workDir)) {}
    ~FaultRig();

    /// arena-server on a free port with `args` after the common ones; null when it did not start.
    ChildProcess* StartServer(const std::vector<std::string>& args);
    /// The proxy in front of the server; false (with the reason on stderr) when it cannot open.
    bool StartProxy(const tools::FaultSettings& faults);
    /// An arena-headless fighter joining through the proxy, with `extraArgs` after the common ones.
    ChildProcess& StartFighter(const std::string& name, int seed, double seconds,
                               const std::vector<std::string>& extraArgs = {});
    /// SIGKILLs a fighter and removes the throwaway store folder it can no longer remove itself.
    /// CompareFinalTables leaves it out: it saw no end.
    void KillFighter(ChildProcess& fighter);

    ChildProcess* Server() { return server.get(); }
    const std::vector<std::unique_ptr<ChildProcess>>& Fighters() const { return fighters; }
    const std::vector<std::string>& FighterNames() const { return names; }
    tools::ProxyStats ProxyStats() const;
    /// Stops the relay (the counts stay readable).
    void StopProxy();

    /// After the server's match_ended: its final table against every fighter's final_scores and
    /// match_ended lines. One line per disagreement; empty when all agree.
    /// `leftOut` (when given) receives the names CompareFinalTables left out.
    std::vector<std::string> CompareFinalTables(double waitSeconds, const FinalTableCheck& check = {},
                                                std::vector<std::string>* leftOut = nullptr);
    /// Every process's output and stderr, for a failure report.
    std::string Logs() const;

private:
    std::filesystem::path dir;
    std::unique_ptr<ChildProcess> server;
    std::unique_ptr<tools::UdpFaultProxy> proxy;
    std::vector<std::unique_ptr<ChildProcess>> fighters;
    std::vector<std::string> names;
    std::vector<const ChildProcess*> killed;
    std::string serverPort;
};

}  // namespace arena::testing
