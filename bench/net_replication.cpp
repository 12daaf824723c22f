// Replication cost on the server and the latency of a command answered by a client call.
//
//   ./build/bench/bench_net_replication
//
// BM_ReplicationPass/N: 100 spawned objects x 2 behaviours x 3 changed fields, sent to N ready ENet
// connections on 127.0.0.1: setting the fields, writing the blocks, queuing the packets and
// flushing them. The clients drain their sockets with the timer paused.
// BM_ReplicationPassWithRelevance/32: the same objects on a circle 1 m apart, each of the 32
// connections owning one of them as its player, with NetDistanceRelevance (9.9 m: the player and
// ten neighbours each side, 21 objects per connection) deciding what each client has. Measured in
// the steady state (nothing changes relevance), against the everything-relevant pass above.
// BM_CommandRoundTrip: a client's command whose body answers with a client call, server and client
// in this process over loopback ENet, frames run back to back (no frame-rate sleep).
// BM_CommandRoundTripAt60Hz: the same with frames held at 60 per second, as the programs run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "bench/bench_clients.h"
#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/net/enet_client.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_manager.h"
#include "engine/net/synced_field.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

class BenchUnit : public NetBehaviour {
    ARENA_OBJECT(BenchUnit, NetBehaviour)
public:
    SyncedField<int32_t> hp{this, 0x1};
    SyncedField<int32_t> armor{this, 0x2};
    SyncedField<int32_t> ammo{this, 0x4};
    int pongs = 0;

    bool WriteState(NetWriter& w, bool initial) override {
        return WriteSyncedFields(w, initial, hp, armor, ammo);
    }
    void ReadState(NetReader& r, bool initial) override { ReadSyncedFields(r, initial, hp, armor, ammo); }

    void OnCmdPing(int32_t sequence) { ClientCall(&BenchUnit::RpcPong, sequence); }
    void RpcPong(int32_t) { ++pongs; }
    void Ping(int32_t sequence) { Command(&BenchUnit::OnCmdPing, sequence); }
};

ARENA_REGISTER(BenchUnit)
ARENA_NET_COMMAND(BenchUnit, OnCmdPing)
ARENA_NET_CLIENT_CALL(BenchUnit, RpcPong)

void Quiet() {
    Log::SetConsoleLevel(LogLevel::Error);
    testing::ResetEngine();
}

SceneObject* UnitTemplate() {
    SceneObject* t = World::Get().CreateTemplate("Unit");
    t->AddComponent<NetIdentity>();
    t->AddComponent<BenchUnit>();
    t->AddComponent<BenchUnit>();
    return t;
}

NetManager* MakeManager(const char* name, SceneObject* unit) {
    auto* m = SceneObject::Create(name)->AddComponent<NetManager>();
    m->RegisterTemplate("Unit", unit);
    m->playerTemplate = TemplateRef<SceneObject>(unit, "Unit");
    m->networkPort = 0;
    return m;
}

void RunReplicationPass(benchmark::State& state, bool relevant) {
    Quiet();
    SceneObject* unit = UnitTemplate();
    NetManager* server = MakeManager("Server", unit);
    server->maxConnections = 40;
    server->sendInterval = 0;
    if (!server->StartServer()) return state.SkipWithError("server did not start");
    std::vector<BenchUnit*> behaviours;
    std::vector<SceneObject*> objects;
    constexpr int ObjectCount = 100;
    const float ring = ObjectCount / (2 * 3.14159265f);  // radius of a circle with 1 m between neighbours
    for (int i = 0; i < ObjectCount; ++i) {
        const float angle = 2 * 3.14159265f * static_cast<float>(i) / ObjectCount;
        SceneObject* o = World::Get().Clone(*unit, {ring * std::cos(angle), 0, ring * std::sin(angle)},
                                            Quaternion::Identity());
        server->Spawn(o);
        objects.push_back(o);
        for (BenchUnit* b : o->GetComponents<BenchUnit>()) behaviours.push_back(b);
    }
    bench::RawClients clients;
    if (const std::string why = bench::JoinRawClients(*server, static_cast<int>(state.range(0)), clients);
        !why.empty())
        return state.SkipWithError(why.c_str());
    auto drain = [&] {
        server->NetworkReceive();
        bench::PumpClients(clients);
    };
    double seen = ObjectCount;
    if (relevant) {
        const std::vector<NetConnection*> connections = server->Connections();
        for (size_t k = 0; k < connections.size(); ++k)
            server->AddPlayerForConnection(*connections[k], objects[k * ObjectCount / connections.size()], 0);
        server->relevance = NetDistanceRelevance{9.9f, 0};
        for (int i = 0; i < 5; ++i) {  // the first passes destroy what each client does not need
            server->NetworkSend();
            drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        seen = 0;
        for (SceneObject* o : objects)
            seen += server->IsVisibleTo(*o->GetComponent<NetIdentity>(), *connections.front()) ? 1 : 0;
    }
    for (int i = 0; i < 50; ++i) {
        drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto& c : clients) c->stateBytes = c->statePackets = 0;

    int32_t value = 0;
    for (auto _ : state) {
        // New values every pass, all of them two bytes packed, so the byte count is steady.
        value = 1000 + (value + 1) % 1000;
        for (BenchUnit* b : behaviours) {
            b->hp = value;
            b->armor = value;
            b->ammo = value;
        }
        server->NetworkSend();
        state.PauseTiming();
        drain();
        state.ResumeTiming();
    }
    for (int i = 0; i < 200; ++i) {
        drain();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const bench::RawClient& first = *clients.front();
    state.counters["bytesPerConnection"] =
        benchmark::Counter(static_cast<double>(first.stateBytes) / static_cast<double>(state.iterations()));
    state.counters["packetsPerConnection"] =
        benchmark::Counter(static_cast<double>(first.statePackets) / static_cast<double>(state.iterations()));
    state.counters["objectsPerConnection"] = benchmark::Counter(seen);
    clients.clear();
    World::Reset();
}

void BM_ReplicationPass(benchmark::State& state) {
    RunReplicationPass(state, false);
}
BENCHMARK(BM_ReplicationPass)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_ReplicationPassWithRelevance(benchmark::State& state) {
    RunReplicationPass(state, true);
}
BENCHMARK(BM_ReplicationPassWithRelevance)->Arg(32)->Unit(benchmark::kMicrosecond);

struct Pair {
    NetManager* server = nullptr;
    NetManager* client = nullptr;
    BenchUnit* mine = nullptr;
};

bool Connect(Pair& p) {
    SceneObject* unit = UnitTemplate();
    p.server = MakeManager("Server", unit);
    if (!p.server->StartServer()) return false;
    p.client = MakeManager("Client", unit);
    p.client->networkPort = p.server->Port();
    if (!p.client->StartClient()) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (p.client->LocalPlayers().empty()) {
        FrameLoop::RunFrame();
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    p.mine = p.client->LocalPlayers().front()->GetComponent<BenchUnit>();
    return true;
}

void BM_CommandRoundTrip(benchmark::State& state) {
    Quiet();
    Pair p;
    if (!Connect(p)) return state.SkipWithError("could not join");
    int64_t frames = 0;
    for (auto _ : state) {
        const int before = p.mine->pongs;
        p.mine->Ping(static_cast<int32_t>(frames));
        while (p.mine->pongs == before) {
            FrameLoop::StepFrames(1, 1.0f / 60);
            ++frames;
        }
    }
    state.counters["framesPerRoundTrip"] =
        benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
    World::Reset();
}
BENCHMARK(BM_CommandRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_CommandRoundTripAt60Hz(benchmark::State& state) {
    Quiet();
    Pair p;
    if (!Connect(p)) return state.SkipWithError("could not join");
    Time::Reset(std::make_shared<RealClock>());
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    int64_t frames = 0;
    auto frame = [&] {
        FrameLoop::RunFrame();
        ++frames;
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    };
    frame();
    for (auto _ : state) {
        const int before = p.mine->pongs;
        const int64_t start = frames;
        p.mine->Ping(static_cast<int32_t>(frames));
        while (p.mine->pongs == before && frames - start < 60) frame();
        state.counters["framesPerRoundTrip"] += static_cast<double>(frames - start);
    }
    state.counters["framesPerRoundTrip"] /= static_cast<double>(state.iterations());
    World::Reset();
    FrameLoop::UseManualClock();
}
BENCHMARK(BM_CommandRoundTripAt60Hz)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();
