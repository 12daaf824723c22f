// Bytes per client per second of a 32-player deathmatch: the real replication (dirty fields at
// the send interval, transforms only while moving) against a plain full-state encoder that
// sends every field of every object at every send.
//
//   ./build/release/bench/bench_net_bandwidth
//
// The shipped arena map and Deathmatch rule run on a dedicated server in this process with 32
// fighting bots, on game time (frames of 1/30 s back to back). A spectator client on loopback ENet
// says ready and counts what it receives. Over the same seconds, at every send interval (0.05 s),
// the full-state encoder writes each spawned object's id, pose (position, rotation, velocity) and
// every behaviour's initial block, in StateUpdate-sized packets. Both replace the same messages
// (StateUpdate, ListChange, Transform); spawns, calls and match messages are the same for both and
// are counted apart (other_B_per_client_s).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/assets/asset_database.h"
#include "engine/base/log.h"
#include "engine/net/enet_client.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_transform.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/wire/net_message_ids.h"
#include "engine/wire/net_reader.h"
#include "engine/wire/net_writer.h"
#include "src/combat/bot_entity.h"
#include "src/match/base_network_game_manager.h"
#include "tests/support/test_support.h"

namespace arena {
namespace {

constexpr float kFrame = 1.0f / 30;
constexpr double kSendInterval = 0.05;  // the manager's default
constexpr size_t kPacketLimit = 16 * 1024;

/// Full state of every spawned server object, as one send would carry it.
size_t FullStateBytes() {
    size_t total = 0, packet = 0;
    NetWriter w;
    for (NetIdentity* identity : World::Get().FindAllOfType<NetIdentity>()) {
        if (identity->GetNetId() == EmptyNetId) continue;
        w.Reset();
        w.WriteNetId(identity->GetNetId());
        const Transform& t = identity->Object().GetTransform();
        w.WriteVector3(t.Position());
        w.WriteQuaternion(t.Rotation());
        const NetTransform* sync = identity->GetComponent<NetTransform>();
        w.WriteVector3(sync != nullptr ? sync->Velocity() : Vector3{});
        w.WriteUInt8(static_cast<uint8_t>(identity->Behaviours().size()));
        for (const Ref<NetBehaviour>& b : identity->Behaviours()) {
            NetBehaviour* behaviour = b.Get();
            if (behaviour == nullptr) continue;
            NetWriter block;
            (void)behaviour->WriteState(block, true);
            w.WriteUInt8(static_cast<uint8_t>(behaviour->BehaviourIndex()));
            w.WriteBytesAndSize(block.Bytes());
        }
        if (packet == 0 || packet + w.Size() > kPacketLimit) {
            total += packet;
            packet = 2;  // a new packet and its message id
        }
        packet += w.Size();
    }
    return total + packet;
}

struct Spectator {
    EnetClient client;
    size_t stateBytes = 0;  ///< StateUpdate, ListChange, Transform
    size_t otherBytes = 0;
    bool counting = false;

    explicit Spectator(uint16_t port) {
        client.events.onReceived = [this](NetConnection& c, NetChannel, std::span<const uint8_t> bytes) {
            if (bytes.size() < 2) return;
            const uint16_t id = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
            if (id == LayerMessageId::SceneChange) {
                NetReader r(bytes.subspan(2));
                NetWriter w;
                w.WriteUInt16(LayerMessageId::Ready);
                w.WriteString(r.ReadString());
                (void)c.Send(NetChannel::Reliable, w);
            }
            if (!counting) return;
            const bool state = id == LayerMessageId::StateUpdate || id == LayerMessageId::ListChange ||
                               id == LayerMessageId::Transform;
            (state ? stateBytes : otherBytes) += bytes.size();
        };
        if (!client.Connect("127.0.0.1", port)) std::abort();
    }
    void Pump() {
        client.Poll();
        client.Flush();
    }
};

void BM_DeathmatchBandwidth(benchmark::State& state) {
    const double seconds = static_cast<double>(state.range(0));
    for (auto _ : state) {
        Log::SetConsoleLevel(std::getenv("BENCH_LOG") ? LogLevel::Info : LogLevel::Error);
        Application::SetHeadless(true);
        FrameLoop::UseManualClock();
        BotEntity::SetFightsWithoutPlayers(true);
        // The dedicated server's own start-up, as arena-server runs it.
        const char* argv[] = {"bench",      "-gameServerPort", "0", "-gameRule",
                              "Deathmatch", "-gameBotCount",   "32"};
        Application::SetCommandLine(7, const_cast<char**>(argv));
        const testing::TempDir data;
        setenv("ARENA_DATA_DIR", data.Path().c_str(), 1);
        if (!AssetDatabase::Get().Load(testing::SourceDir() / "assets")) std::abort();
        SceneManager::LoadScene("Boot");
        BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
        if (manager == nullptr) std::abort();
        for (int i = 0; i < 30 && !manager->IsServerActive(); ++i) FrameLoop::StepFrames(1, kFrame);
        if (!manager->IsServerActive()) std::abort();
        Spectator spectator(manager->Port());
        // The scene loads, the bots join and spread out before the count starts.
        for (int i = 0; i < 90; ++i) {
            FrameLoop::StepFrames(1, kFrame);
            spectator.Pump();
        }
        spectator.counting = true;
        size_t fullBytes = 0;
        double nextSend = 0, now = 0;
        const int frames = static_cast<int>(seconds / kFrame);
        for (int i = 0; i < frames; ++i) {
            FrameLoop::StepFrames(1, kFrame);
            spectator.Pump();
            now += kFrame;
            for (; nextSend <= now; nextSend += kSendInterval) fullBytes += FullStateBytes();
        }
        for (int i = 0; i < 5; ++i) spectator.Pump();
        state.counters["objects"] = static_cast<double>(manager->SpawnedCount());
        state.counters["real_B_per_client_s"] = static_cast<double>(spectator.stateBytes) / seconds;
        state.counters["full_B_per_client_s"] = static_cast<double>(fullBytes) / seconds;
        state.counters["full_over_real"] =
            spectator.stateBytes > 0
                ? static_cast<double>(fullBytes) / static_cast<double>(spectator.stateBytes)
                : 0;
        state.counters["other_B_per_client_s"] = static_cast<double>(spectator.otherBytes) / seconds;
        manager->StopServer();
        World::Reset();
    }
}
BENCHMARK(BM_DeathmatchBandwidth)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();
