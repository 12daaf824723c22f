// arena-swarm: many lightweight players in one process, for load and churn runs against a server
// on this machine. Loads the assets once (for the player template's behaviour layout and the item
// ids of the join messages), then runs every client on one thread at 60 frames a second until
// the time is up or the server stops. See --help; event lines on stdout, log lines on stderr.

#include <fmt/format.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <thread>

#include "apps/arena-swarm/player_layout.h"
#include "apps/arena-swarm/swarm_client.h"
#include "apps/arena-swarm/swarm_options.h"
#include "engine/app/application.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/asset_folder.h"
#include "engine/scene/world.h"

namespace fs = std::filesystem;
using namespace arena;
using namespace arena::swarm;

namespace {

constexpr int kFrameRate = 60;
/// Seconds between two first connects, so that the whole swarm does not knock at once.
constexpr double kJoinSpacing = 0.02;

volatile std::sig_atomic_t stopSignal = 0;

// Only stores the number, as a signal handler may do little more; Run sees it at the next pass of
// its loop.
void OnStopSignal(int signal) {
    stopSignal = signal;
}

// Flushed for each line, so a script reading through a pipe sees an event when it happens.
void Emit(const std::string& line) {
    std::cout << line << "\n" << std::flush;
}

/// A value without white space, for event fields ("-" for an empty one).
std::string Token(std::string text) {
    if (text.empty()) return "-";
    // Compared as unsigned char: where char is signed, the bytes of non-ASCII letters would be
    // negative and count as blanks.
    for (char& c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == '=') c = '_';
    return text;
}

// Draws from the shared generator in client order, so the same seed and item lists give the same
// characters and weapons.
JoinMessage MakeJoin(int index, const ItemChoices& items, std::mt19937& random) {
    const auto pick = [&random](const std::vector<std::string>& ids) {
        // The test also keeps the modulo from dividing by zero when the assets offer no such item.
        return ids.empty() ? std::string() : ids[random() % ids.size()];
    };
    JoinMessage join;
    // Client 7 is swarm007; from 1000 on the name just gets longer.
    join.playerName = fmt::format("swarm{:03}", index);
    join.selectCharacter = pick(items.bodies);
    join.selectHead = pick(items.heads);
    // Three independent picks joined by bars, as in a|b|a, so one weapon may come up twice.
    // Without weapons the two bars remain.
    for (int slot = 0; slot < 3; ++slot) join.selectWeapons += (slot ? "|" : "") + pick(items.weapons);
    join.playerLevel = 1;
    join.playerExp = 0;
    return join;
}

// Counts events, not clients: one that leaves by churn and comes back adds two to `joined`.
struct Totals {
    int joined = 0;
    int left = 0;
    int refused = 0;
    int errors = 0;
    std::string firstError;
};

/// When each client comes back after leaving on the churn schedule.
struct Rejoin {
    // Seconds since Run began; below 0 = no connect planned. The first connect is planned here
    // too.
    double at = -1;
};

// Returns the exit code: 1 for a stop signal, for errors or when nobody joined, tested in that
// order, else 0. The summary line is printed before the code is chosen, so it comes out in each
// case.
int Run(const SwarmOptions& options) {
    const std::map<uint32_t, PlayerLayout> layouts = LoadPlayerLayouts();
    const ItemChoices items = LoadItemChoices();
    std::mt19937 random(options.seed);
    Totals totals;
    using Clock = std::chrono::steady_clock;
    // A steady clock, so setting the system time can neither end the run early nor prolong it.
    const auto start = Clock::now();
    const auto Now = [&start] { return std::chrono::duration<double>(Clock::now() - start).count(); };

    // Holds the locals above by reference. `clients` is declared after them and therefore
    // destroyed first, so no client outlives what its reports use.
    const SwarmClient::Report report = [&](SwarmClient& c, ClientEvent event, const std::string& reason,
                                           const std::string& detail) {
        const std::string head = fmt::format("client={} name={} t={:.2f}", c.Index(), c.Name(), Now());
        switch (event) {
            case ClientEvent::Joined:
                ++totals.joined;
                Emit(fmt::format("event=join {} netid={}", head, detail));
                break;
            case ClientEvent::Left:
                ++totals.left;
                Emit(fmt::format("event=leave {} reason={}{}", head, Token(reason),
                                 detail.empty() ? "" : " detail=" + Token(detail)));
                break;
            case ClientEvent::Refused:
                ++totals.refused;
                Emit(fmt::format("event=refused {} reason={}", head, Token(reason)));
                break;
            case ClientEvent::Error:
                // The post-increment compares the count before this error, so only the first
                // reason is kept for the exit line.
                if (totals.errors++ == 0) totals.firstError = reason;
                Emit(fmt::format("event=error {} reason={} detail={}", head, Token(reason), Token(detail)));
                break;
        }
    };

    std::vector<std::unique_ptr<SwarmClient>> clients;
    std::vector<Rejoin> rejoins(static_cast<size_t>(options.clients));
    for (int i = 0; i < options.clients; ++i) {
        clients.push_back(std::make_unique<SwarmClient>(
            i, MakeJoin(i, items, random), layouts, options.seed * 7919u + static_cast<uint32_t>(i), report));
        // Nothing connects yet; the loop below does it when the time comes. Client 50 is due after
        // 50 * 0.02 = 1 second.
        rejoins[static_cast<size_t>(i)].at = i * kJoinSpacing;
    }
    // Exponential gaps spread the leaves at random around `churn` a second: 0.5 gives one every 2
    // s on average. The distribution needs a rate above zero, hence the 1.0 when churn is off.
    std::exponential_distribution<double> churnGap(options.churn > 0 ? options.churn : 1.0);
    // Below 0 keeps churn off for the whole run, as a further leave is planned only once one came
    // due.
    double nextLeaveAt = options.churn > 0 ? churnGap(random) : -1;

    const auto frame = std::chrono::duration<double>(1.0 / kFrameRate);
    auto next = Clock::now();
    bool serverStopped = false;
    while (stopSignal == 0) {
        const double now = Now();
        if (now >= options.duration) break;
        for (size_t i = 0; i < clients.size(); ++i) {
            SwarmClient& c = *clients[i];
            if (rejoins[i].at >= 0 && now >= rejoins[i].at) {
                // Cleared before the attempt, so one plan leads to one connect and not to one on
                // each frame.
                rejoins[i].at = -1;
                (void)c.Connect(options.host, static_cast<uint16_t>(options.port), now);
            }
            c.Update(now);
        }
        if (nextLeaveAt >= 0 && now >= nextLeaveAt) {
            // Planned from now, so at most one client leaves per frame and a stall is not followed
            // by a rush of overdue leaves.
            nextLeaveAt = now + churnGap(random);
            // A random playing client leaves; it comes back as a new connection a little later.
            std::vector<size_t> playing;
            for (size_t i = 0; i < clients.size(); ++i)
                if (clients[i]->Playing()) playing.push_back(i);
            if (!playing.empty()) {
                const size_t i = playing[random() % playing.size()];
                clients[i]->Leave("churn");
                rejoins[i].at = now + std::uniform_real_distribution<double>(1, 3)(random);
            }
        }
        // A stop seen by one client counts for all. It takes two passes, because a stop seen by
        // the last client must also cancel the return of the first. The loop then runs on until no
        // connection is left, which gives the others time to report their own leave.
        bool anyStopped = false, anyLive = false;
        for (size_t i = 0; i < clients.size(); ++i) anyStopped = anyStopped || clients[i]->SawServerStop();
        for (size_t i = 0; i < clients.size(); ++i) {
            // Nobody comes back to a server that stopped.
            if (anyStopped) rejoins[i].at = -1;
            anyLive = anyLive || clients[i]->Connected();
        }
        if (anyStopped && !anyLive) {
            serverStopped = true;
            break;
        }
        // Deadlines are added up, not taken from the present, so a late frame is made up for and
        // the average stays at 60 a second.
        next += std::chrono::duration_cast<Clock::duration>(frame);
        // Beyond 250 ms, about 15 frames, the backlog is dropped; otherwise the loop would run
        // without sleep until it had caught up.
        if (next < Clock::now() - std::chrono::milliseconds(250)) next = Clock::now();
        std::this_thread::sleep_until(next);
    }

    // Everyone still in leaves on purpose; a short drain lets the server hear it.
    const double end = Now();
    for (auto& c : clients) c->Leave("end");
    // Updates go on so that the leaves get handled: at most 20 rounds of 10 ms, about 0.2 s, and
    // fewer once each connection is closed.
    for (int i = 0; i < 20; ++i) {
        bool open = false;
        for (auto& c : clients) {
            c->Update(Now());
            open = open || c->Connected();
        }
        if (!open) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    ClientCounters sum;
    double clientSeconds = 0;
    for (auto& c : clients) {
        const ClientCounters& k = c->Counters();
        sum.bytesIn += k.bytesIn;
        sum.bytesOut += k.bytesOut;
        sum.poses += k.poses;
        sum.corrections += k.corrections;
        sum.attacks += k.attacks;
        sum.reloads += k.reloads;
        sum.switches += k.switches;
        sum.chats += k.chats;
        sum.chatsShown += k.chatsShown;
        sum.respawns += k.respawns;
        // The largest and not the sum: the clients share one server, so adding up would count the
        // same match end once per client.
        sum.matchEnds = std::max(sum.matchEnds, k.matchEnds);
        clientSeconds += c->ConnectedSeconds(end);
    }
    // Ten clients connected for 60 s each make 600 client seconds, so 1,200,000 bytes print as
    // 2000. It is 0 when nobody was ever connected, which avoids dividing by zero.
    const double perClientSecond = clientSeconds > 0 ? 1 / clientSeconds : 0;
    Emit(fmt::format(
        "event=summary clients={} seconds={:.1f} joined={} left={} refused={} errors={} poses={} "
        "corrections={} "
        "attacks={} reloads={} switches={} chats={} chats_shown={} respawns={} match_ends={} "
        "bytes_in_per_client_s={:.0f} bytes_out_per_client_s={:.0f}",
        options.clients, end, totals.joined, totals.left, totals.refused, totals.errors, sum.poses,
        sum.corrections, sum.attacks, sum.reloads, sum.switches, sum.chats, sum.chatsShown, sum.respawns,
        sum.matchEnds, static_cast<double>(sum.bytesIn) * perClientSecond,
        static_cast<double>(sum.bytesOut) * perClientSecond));
    if (stopSignal != 0) {
        Emit(fmt::format("event=exit code=1 reason=signal signal={}", static_cast<int>(stopSignal)));
        return 1;
    }
    if (totals.errors > 0) {
        Emit(fmt::format("event=exit code=1 reason=errors first={}", Token(totals.firstError)));
        return 1;
    }
    if (totals.joined == 0) {
        Emit("event=exit code=1 reason=nobody_joined");
        return 1;
    }
    Emit(fmt::format("event=exit code=0 reason={}", serverStopped ? "server_stopped" : "duration"));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Application::SetCommandLine(argc, argv);
    const std::vector<std::string>& args = Application::CommandLineArgs();
    SwarmOptions options;
    std::string error;
    std::optional<OutOfRange> range;
    // A number out of range is answered with its limits, other bad flags with the usage text. Both
    // exit with 2, a code Run does not return, so a script can tell wrong flags from a failed run.
    if (!ParseSwarmOptions(args, options, error, range)) {
        if (range) {
            std::cerr << "arena-swarm: " << range->flag << " " << range->value
                      << " is out of range: the swarm can run " << range->min << ".." << range->max << "\n";
            Emit(fmt::format("event=error reason=out_of_range flag={} value={} min={} max={}", range->flag,
                             Token(range->value), range->min, range->max));
        } else {
            std::cerr << "arena-swarm: " << error << "\n" << SwarmUsage();
            Emit("event=error reason=bad_flags detail=" + Token(error));
        }
        return 2;
    }
    if (options.help) {
        std::cout << SwarmUsage();
        return 0;
    }
    // Installed before the assets load: a signal during loading is remembered, and the loop in Run
    // then ends before its first pass.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);

    Application::SetHeadless(true);
    const fs::path folder =
        ResolveAssetsFolder(options.assetsFolder, "scenes/Boot.json", ARENA_INSTALLED_ASSETS);
    AssetDatabase& assets = AssetDatabase::Get();
    if (!assets.Load(folder)) {
        for (const std::string& e : assets.Errors()) std::cerr << "asset error: " << e << "\n";
    }
    Emit(fmt::format("event=started clients={} server={}:{} duration={} churn={} seed={}", options.clients,
                     options.host, options.port, options.duration, options.churn, options.seed));
    const int code = Run(options);
    // The clients are locals of Run and gone by now, so the world is reset after the last of them.
    World::Reset();
    return code;
}
