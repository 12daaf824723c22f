// The match spine's server work: the score table and a broadcast frame with 100 characters and 32
// connections (ENet on 127.0.0.1). Only the spine is timed; the clients drain between iterations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/net/enet_client.h"
#include "engine/net/net_identity.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "tests/src/match/match_doubles.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

using Clock = std::chrono::steady_clock;

/// A dedicated server with `characters` registered characters and `clients` raw ENet connections.
struct SpineServer {
    TestGameManager* manager = nullptr;
    std::unique_ptr<TestMatchRule> rule;
    std::vector<TestScoredCharacter*> characters;
    std::vector<std::unique_ptr<EnetClient>> clients;

    SpineServer(int characterCount, int clientCount) {
        Log::SetConsoleLevel(LogLevel::Warning);
        testing::ResetEngine();
        SceneObject* templ = World::Get().CreateTemplate("ScoredPlayer");
        templ->AddComponent<NetIdentity>();
        templ->AddComponent<TestScoredCharacter>();
        rule = std::make_unique<TestMatchRule>();
        rule->SetName("Bench");
        rule->hasOptionBotCount = false;
        SceneObject* object = SceneObject::Create("server");
        object->SetActive(false);
        manager = object->AddComponent<TestGameManager>();
        manager->playerTemplate = TemplateRef<SceneObject>(templ, "ScoredPlayer");
        manager->networkPort = 0;
        // The score-table case has no clients, but a server takes at least one connection.
        manager->maxConnections = std::max(clientCount, 1);
        manager->gameRule = rule.get();
        // The raw clients never say ready, and every broadcast frame moves the clock a second on:
        // the ready timeout would drop them all after ten iterations.
        manager->readyTimeout = 0;
        object->SetActive(true);
        if (!manager->StartDedicateServer()) std::abort();
        std::mt19937 random(7);
        for (int i = 0; i < characterCount; ++i) {
            SceneObject* c = World::Get().Clone(*templ);
            auto* character = c->GetComponent<TestScoredCharacter>();
            character->playerName = "Player " + std::to_string(i);
            character->score = static_cast<int32_t>(random() % 50);
            manager->Spawn(c);
            manager->RegisterCharacter(character);
            characters.push_back(character);
        }
        for (int i = 0; i < clientCount; ++i) {
            clients.push_back(std::make_unique<EnetClient>());
            if (!clients.back()->Connect("127.0.0.1", manager->Port())) std::abort();
        }
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (manager->ConnectionCount() < clientCount) {
            if (Clock::now() > deadline) std::abort();
            Drain();
        }
    }
    ~SpineServer() {
        clients.clear();
        World::Reset();
    }
    /// Clients read what came and acknowledge it; the server takes the acknowledgements, or its
    /// queue of unacknowledged reliable packets would grow with every iteration.
    void Drain() {
        for (auto& c : clients) {
            c->Poll();
            c->Flush();
        }
        manager->NetworkReceive();
    }
    /// Moves unscaled time on, as the next frame would, so both once-a-second ticks are due.
    static void NextSecond() {
        static_cast<ManualClock&>(Time::GetClock()).Advance(1.0);
        Time::BeginFrame();
    }
};

void GetSortedScores100(benchmark::State& state) {
    SpineServer server(100, 0);
    const bool reshuffle = state.range(0) != 0;
    std::mt19937 random(11);
    for (auto _ : state) {
        if (reshuffle) {
            state.PauseTiming();
            for (auto* c : server.characters) c->score.Store(static_cast<int32_t>(random() % 50));
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(server.manager->GetSortedScores());
    }
}
BENCHMARK(GetSortedScores100)->ArgName("reshuffled")->Arg(0)->Arg(1);

/// One server frame with both ticks due. mode 0: the spine's step (rule step, score table, both
/// messages queued for every connection); 1: the same and the transport's flush of that frame;
/// 2: the flush of a frame with nothing queued, for comparison.
void SpineBroadcastFrame(benchmark::State& state) {
    SpineServer server(100, 32);
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        server.NextSecond();
        const auto start = Clock::now();
        if (mode != 2) server.manager->ServerUpdate();
        if (mode != 0) server.manager->NetworkSend();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        server.Drain();
    }
    state.SetLabel(mode == 0 ? "spine" : mode == 1 ? "spine+flush" : "empty flush");
    state.counters["connections"] = server.manager->ConnectionCount();
    if (server.manager->ConnectionCount() < static_cast<int>(server.clients.size()))
        state.SkipWithError("clients were dropped: the frames measured did not reach them");
}
BENCHMARK(SpineBroadcastFrame)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->UseManualTime();

/// A frame between ticks: only the rule step and the clock checks.
void SpineQuietFrame(benchmark::State& state) {
    SpineServer server(100, 32);
    server.NextSecond();
    server.manager->ServerUpdate();
    server.Drain();
    for (auto _ : state) server.manager->ServerUpdate();
}
BENCHMARK(SpineQuietFrame);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();
