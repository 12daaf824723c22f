// A battle royale mid-fight on the dedicated server: the shipped island with 100 bots, all alive
// and moving, 300 damage entities in flight and the zone shrinking, at 30 frames per second on the
// manual clock, and raw ENet clients on 127.0.0.1, each given one of the bots as its player.
//
//   taskset -c 2 ./build/release/bench/bench_battleroyale
//
// BM_BattleRoyaleFrame/clients/relevance: each iteration is one server frame (1/30 s of game
// time), timed alone; the hit-point top-up, the refill of damage entities and the clients'
// draining happen between frames, untimed. Counters: frame time p50 and p99 (ms) and, with
// clients, the bytes each client received per second of game time (everything: spawns, state,
// transforms, calls and match messages), with the island's distance relevance (1) or with
// everything sent to everyone (0).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/assets/asset_database.h"
#include "engine/base/log.h"
#include "engine/net/enet_client.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_layer_messages.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "src/battleroyale/battle_royale_network_game_rule.h"
#include "src/battleroyale/br_gameplay_manager.h"
#include "src/combat/bot_entity.h"
#include "src/combat/character_entity.h"
#include "src/combat/damage_entity.h"
#include "src/combat/weapon_launch.h"
#include "src/data/weapon_data.h"
#include "src/match/base_network_game_instance.h"
#include "src/match/base_network_game_manager.h"
#include "tests/support/engine_test.h"
#include "tests/support/test_support.h"

namespace arena {
namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrameTime = 1.0f / 30;
constexpr int kCharacters = 100;
constexpr size_t kDamageEntities = 300;

/// A client that only says ready and counts what arrives.
struct RawClient {
    EnetClient transport;
    size_t bytes = 0;
    bool ready = false;
};

/// The dedicated server of arena-server, started the way its command line starts it.
struct IslandMatch {
    BaseNetworkGameManager* manager = nullptr;
    BRGameplayManager* zone = nullptr;
    std::vector<std::unique_ptr<RawClient>> clients;
    std::vector<std::unique_ptr<WeaponData>> weapons;
    std::mt19937 random{17};
    std::string error;

    IslandMatch(int clientCount, bool relevance) { error = Start(clientCount, relevance); }

    /// Empty once the match is mid-fight with every client ready; else what went wrong.
    std::string Start(int clientCount, bool relevance) {
        Log::SetConsoleLevel(LogLevel::Error);
        testing::ResetEngine();
        static const std::filesystem::path data = std::filesystem::temp_directory_path() / "arena-bench-br";
        std::filesystem::create_directories(data);
        setenv("ARENA_DATA_DIR", data.c_str(), 1);
        Application::SetCommandLine({"bench", "-gameServerStart", "-gameServerPort", "0", "-gameRule",
                                     "BattleRoyale", "-gameOnlineScene", "TestIsland", "-gameMaxConnections", "120"});
        Application::SetHeadless(true);
        FrameLoop::UseManualClock();
        BotEntity::SetFightsWithoutPlayers(true);
        AssetDatabase& assets = AssetDatabase::Get();
        if (!assets.Load(testing::SourceDir() / "assets")) return "assets did not load";
        // The shipped weapons' entities, with a scratch's damage: the refill keeps the crowd in
        // flight, the bots' own attacks do the real harm.
        for (const char* name : {"Rifle", "Shotgun", "Pistol", "RocketLauncher"}) {
            const auto* shipped = assets.Find<WeaponData>(name);
            if (shipped == nullptr) continue;
            auto w = std::make_unique<WeaponData>();
            w->SetName(shipped->Name());
            w->damageTemplate = shipped->damageTemplate;
            w->damage = 1;
            w->spread = shipped->spread;
            w->staggerX = shipped->staggerX;
            w->staggerY = shipped->staggerY;
            weapons.push_back(std::move(w));
        }
        if (weapons.empty()) return "no weapons";

        SceneManager::LoadScene("Boot");  // the catalog lists the rules
        BaseNetworkGameRule* const* rule = BaseNetworkGameInstance::GameRules().Find("BattleRoyale");
        auto* br = rule ? dynamic_cast<BattleRoyaleNetworkGameRule*>(*rule) : nullptr;
        if (br == nullptr) return "no battle royale rule";
        br->fillBots = kCharacters;
        manager = BaseNetworkGameManager::Singleton();
        if (manager == nullptr) return "no network manager";
        if (!StepUntil([&] { return (zone = BRGameplayManager::Singleton()) != nullptr; }, 300))
            return "the island did not load";
        if (!relevance) manager->relevance = nullptr;  // the island's setting installs itself once
        for (int i = 0; i < clientCount; ++i)
            if (!Connect()) return "a client did not connect";
        if (!StepUntil([&] { return ReadyCount() == clientCount; }, 300)) return "clients not ready";
        if (!StepUntil([&] { return zone->currentState.Get() != BRState::WaitingForPlayers; }, 3000))
            return "the gathering never ended";
        // Gathering, the flight, the drop and the first circle's wait; then the zone shrinks.
        if (!StepUntil([&] { return zone->currentState.Get() == BRState::Shrinking; }, 3000))
            return "the zone never shrank";
        // A rocket volley can still kill within one frame; most must be in the fight.
        if (const int n = manager->CountAliveCharacters(); n < kCharacters * 8 / 10)
            return "only " + std::to_string(n) + " characters of " + std::to_string(kCharacters) + " alive";
        // Each client plays one of the living bots, spread over the island.
        std::vector<BaseNetworkGameCharacter*> alive;
        for (const Ref<BaseNetworkGameCharacter>& c : manager->Characters())
            if (c && !c->IsDead()) alive.push_back(c.Get());
        const std::vector<NetConnection*> connections = manager->Connections();
        for (size_t k = 0; k < connections.size(); ++k) {
            BaseNetworkGameCharacter* c = alive[k * alive.size() / connections.size()];
            if (!manager->AddPlayerForConnection(*connections[k], &c->Object(), 0)) return "no player for a client";
        }
        StepUntil([] { return false; }, 30);  // a second for what each client has to settle
        return {};
    }

    bool Connect() {
        auto c = std::make_unique<RawClient>();
        RawClient* raw = c.get();
        const std::string scene = manager->NetworkSceneName();
        raw->transport.events.onConnected = [raw, scene](NetConnection& conn) {
            NetWriter w;
            WriteMessage(w, LayerMessageId::Ready, [&](NetWriter& b) { SceneNameMessage{scene}.Write(b); });
            conn.Send(NetChannel::Reliable, w);
            raw->ready = true;
        };
        raw->transport.events.onReceived = [raw](NetConnection&, NetChannel, std::span<const uint8_t> bytes) {
            raw->bytes += bytes.size();
        };
        if (!raw->transport.Connect("127.0.0.1", manager->Port())) return false;
        clients.push_back(std::move(c));
        return true;
    }

    int ReadyCount() const {
        int n = 0;
        for (NetConnection* c : manager->Connections()) n += c->isReady ? 1 : 0;
        return n;
    }

    void Drain() {
        for (auto& c : clients) {
            c->transport.Poll();
            c->transport.Flush();
        }
    }

    /// Everyone back to full hit points, and 300 damage entities in flight.
    void Prepare() {
        std::vector<CharacterEntity*> landed;
        for (const Ref<BaseNetworkGameCharacter>& ref : manager->Characters()) {
            auto* c = dynamic_cast<CharacterEntity*>(ref.Get());
            if (c == nullptr) continue;
            if (c->hp.Get() < c->TotalHp()) c->hp = c->TotalHp();
            if (!c->IsHidding()) landed.push_back(c);
        }
        if (landed.empty()) return;
        size_t live = World::Get().FindAllOfType<DamageEntity>().size();
        while (live < kDamageEntities) {
            CharacterEntity* from = landed[random() % landed.size()];
            LaunchWeapon(*weapons[random() % weapons.size()], from, false);
            const size_t now = World::Get().FindAllOfType<DamageEntity>().size();
            if (now == live) break;  // a weapon that makes nothing here
            live = now;
        }
        Physics::SyncTransforms();
    }

    bool StepUntil(const std::function<bool()>& done, int frames) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            Prepare();
            FrameLoop::StepFrames(1, kFrameTime);
            Drain();
        }
        return done();
    }
};

/// One timed frame, kept out of line so that a profiler can collect it alone
/// (`valgrind --tool=callgrind --toggle-collect='*TimedFrame*'`).
[[gnu::noinline]] void TimedFrame() {
    FrameLoop::StepFrames(1, kFrameTime);
    benchmark::ClobberMemory();  // no tail call: the profiler must see this function return
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at =
        std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    return values[at];
}

void BM_BattleRoyaleFrame(benchmark::State& state) {
    const int clientCount = static_cast<int>(state.range(0));
    IslandMatch match(clientCount, state.range(1) != 0);
    if (!match.error.empty()) return state.SkipWithError(match.error.c_str());
    for (auto& c : match.clients) c->bytes = 0;
    state.counters["alive_at_start"] = match.manager->CountAliveCharacters();
    std::vector<double> frames, physicsFrames;  // per frame, ms
    frames.reserve(static_cast<size_t>(state.max_iterations));
    physicsFrames.reserve(static_cast<size_t>(state.max_iterations));
    // The physics steps of each frame, less the callbacks they raise (the game's impacts).
    PhysicsWorld& physics = PhysicsWorld::Get();
    const auto physicsTime = [&] { return physics.StepTime() - physics.Tracker().DispatchTime(); };
    double physicsTotal = 0;
    for (auto _ : state) {
        match.Prepare();
        const auto physicsBefore = physicsTime();
        const Clock::time_point start = Clock::now();
        TimedFrame();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double physicsMs =
            std::chrono::duration<double, std::milli>(physicsTime() - physicsBefore).count();
        state.SetIterationTime(seconds);
        frames.push_back(seconds * 1e3);
        physicsFrames.push_back(physicsMs);
        physicsTotal += physicsMs;
        match.Drain();
    }
    double frameTotal = 0;
    for (double f : frames) frameTotal += f;
    const double frameCount = std::max<double>(1, static_cast<double>(frames.size()));
    state.counters["physics_ms"] = physicsTotal / frameCount;
    state.counters["rest_ms"] = (frameTotal - physicsTotal) / frameCount;
    state.counters["physics_p99_ms"] = Percentile(physicsFrames, 0.99);
    // What was sent in the last frames arrives.
    for (int i = 0; i < 20; ++i) {
        match.Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.counters["p50_ms"] = Percentile(frames, 0.50);
    state.counters["p99_ms"] = Percentile(frames, 0.99);
    state.counters["alive"] = match.manager->CountAliveCharacters();
    state.counters["damage_entities"] =
        static_cast<double>(World::Get().FindAllOfType<DamageEntity>().size());
    state.counters["zone_shrinking"] = match.zone->currentState.Get() == BRState::Shrinking ? 1 : 0;
    if (clientCount > 0) {
        size_t total = 0;
        for (const auto& c : match.clients) total += c->bytes;
        const double gameSeconds = static_cast<double>(state.iterations()) * kFrameTime;
        // How many of the characters each client has, on average.
        double seen = 0;
        for (NetConnection* c : match.manager->Connections())
            for (const Ref<BaseNetworkGameCharacter>& ch : match.manager->Characters())
                if (ch && match.manager->IsVisibleTo(*ch->GetComponent<NetIdentity>(), *c)) ++seen;
        state.counters["characters_per_client"] = seen / static_cast<double>(match.clients.size());
        state.counters["bytes_per_client_s"] =
            static_cast<double>(total) / static_cast<double>(match.clients.size()) / gameSeconds;
    }
}
// 300 frames: ten seconds of the match, inside the first shrink of either pattern.
BENCHMARK(BM_BattleRoyaleFrame)
    ->ArgNames({"clients", "relevance"})
    ->Args({0, 1})
    ->Args({16, 1})
    ->Args({16, 0})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();
