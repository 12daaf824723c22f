// The fighting character's per-frame and per-pass costs.
//
//   ./build/release/bench/bench_character
//
// BM_CharacterTotals: every stat total of 100 characters, each with a body, a head and a weapon
// record (what the HUD, damage and movement ask several times a frame; nothing is cached).
// BM_CharacterReplicationPass/32: 100 spawned characters with 10 synced fields changed each, sent
// to 32 ready ENet connections on 127.0.0.1 (write the blocks, queue and flush the packets); the
// clients drain their sockets with the timer paused. Counter bytesPerConnection per pass.
// BM_CharacterOneCounterDelta: the state block of a character of which only dieCount changed;
// counter deltaBytes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bench/bench_clients.h"
#include "engine/base/log.h"
#include "engine/net/enet_client.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_manager.h"
#include "engine/scene/world.h"
#include "src/catalog/game_instance.h"
#include "src/combat/character_entity.h"
#include "src/combat/gameplay_manager.h"
#include "src/data/character_data.h"
#include "src/data/head_data.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

// Shared by the totals and the replication benchmark, so both report the time for 100 characters
// and not for one. A totals iteration asks 11 totals of each, which makes 1100 calls.
constexpr int kCharacters = 100;

// The catalog and the characters hold plain pointers to these members, so a Records object has to
// stay in place for as long as the scene uses it. Each benchmark declares it before it calls
// SetUpScene.
struct Records {
    WeaponData weapon;
    CharacterData body;
    HeadData head;
    Records() {
        weapon.SetName("Gun");
        weapon.stats.addMaxHp = 5;
        weapon.stats.addWeaponDamageRate = 0.4f;
        body.SetName("Body");
        body.stats.addMoveSpeed = 3;
        head.SetName("Head");
        head.stats.addArmorReduceDamage = 0.1f;
    }
};

// Starts from a reset engine, so nothing a previous benchmark spawned is left to count. The
// catalog object stays inactive while its lists are filled, so that GameInstance first becomes
// active with the records already in them.
void SetUpScene(Records& r) {
    Log::SetConsoleLevel(LogLevel::Error);
    testing::ResetEngine();
    SceneObject* catalog = SceneObject::Create("catalog");
    catalog->SetActive(false);
    auto* g = catalog->AddComponent<GameInstance>();
    g->primaryWeapons = {&r.weapon};
    g->characters = {&r.body};
    g->heads = {&r.head};
    catalog->SetActive(true);
    SceneObject::Create("gameplay")->AddComponent<GameplayManager>();
}

void BM_CharacterTotals(benchmark::State& state) {
    Records r;
    SetUpScene(r);
    std::vector<CharacterEntity*> characters;
    for (int i = 0; i < kCharacters; ++i) {
        auto* c = SceneObject::Create("c")->AddComponent<CharacterEntity>();
        c->characterData = &r.body;
        c->headData = &r.head;
        // Set replaces an existing element, so an empty slot is added first. The id "Gun" is the
        // name Records gives its weapon, and index 0 selects this slot.
        c->equippedWeapons.Add(EquippedWeapon::Empty);
        EquippedWeapon slot;
        slot.weaponId = "Gun";
        c->equippedWeapons.Set(0, slot);
        c->selectWeaponIndex.Store(0);
        characters.push_back(c);
    }
    for (auto _ : state) {
        float sum = 0;
        for (CharacterEntity* c : characters) {
            sum += static_cast<float>(c->TotalHp() + c->TotalArmor() + c->TotalMoveSpeed());
            sum += c->TotalWeaponDamageRate() + c->TotalReduceDamageRate() + c->TotalArmorReduceDamage();
            sum += c->TotalExpRate() + c->TotalScoreRate() + c->TotalHpRecoveryRate();
            sum += c->TotalArmorRecoveryRate() + c->TotalDamageRateLeechHp();
        }
        // The sum is used nowhere else, so without this the compiler could drop the calls being
        // measured.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CharacterTotals)->Unit(benchmark::kMicrosecond);

// Clearing the dirty bits just before the counter changes leaves dieCount as the one field to
// write. The clearing, the increment and the writer's reset are inside the timed loop too.
void BM_CharacterOneCounterDelta(benchmark::State& state) {
    Records r;
    SetUpScene(r);
    auto* c = SceneObject::Create("c")->AddComponent<CharacterEntity>();
    NetWriter w;
    for (auto _ : state) {
        c->ClearDirtyBits();
        c->dieCount = c->dieCount + 1;
        w.Reset();
        benchmark::DoNotOptimize(c->WriteState(w, false));
    }
    // The size is taken from one more block with a fixed small value. In the loop the counter
    // grows with the number of iterations, and a larger number can pack into more bytes.
    c->ClearDirtyBits();
    c->dieCount = 7;
    w.Reset();
    c->WriteState(w, false);
    state.counters["deltaBytes"] = benchmark::Counter(static_cast<double>(w.Bytes().size()));
}
BENCHMARK(BM_CharacterOneCounterDelta);

void BM_CharacterReplicationPass(benchmark::State& state) {
    Records r;
    SetUpScene(r);
    SceneObject* templ = World::Get().CreateTemplate("Fighter");
    templ->AddComponent<NetIdentity>();
    templ->AddComponent<CharacterEntity>();
    auto* server = SceneObject::Create("Server")->AddComponent<NetManager>();
    server->RegisterTemplate("Fighter", templ);
    // With port 0 the system picks a free port; JoinRawClients asks the server for the one it got.
    server->networkPort = 0;
    server->maxConnections = 40;
    server->sendInterval = 0;
    // SkipWithError returns void, so it can stand in the return statement, which keeps the timed
    // loop from running without a server.
    if (!server->StartServer()) return state.SkipWithError("server did not start");
    std::vector<CharacterEntity*> characters;
    for (int i = 0; i < kCharacters; ++i) {
        SceneObject* o = World::Get().Clone(*templ);
        server->Spawn(o);
        characters.push_back(o->GetComponent<CharacterEntity>());
    }
    // The characters are spawned before the clients join, so the spawn traffic falls into the join
    // and its settling rounds and stays out of the timed passes.
    bench::RawClients clients;
    if (const std::string why = bench::JoinRawClients(*server, static_cast<int>(state.range(0)), clients);
        !why.empty())
        return state.SkipWithError(why.c_str());
    auto drain = [&] {
        server->NetworkReceive();
        bench::PumpClients(clients);
    };
    // Drops what arrived during the join, so the counter covers the passes alone.
    for (auto& c : clients) c->stateBytes = 0;
    // Goes 1001, 1002 and so on to 1999, then 1000 and 1001 again: it stays within 1000 to 1999,
    // and two passes in a row never store the same number.
    int32_t value = 0;
    for (auto _ : state) {
        // New values every pass, each two bytes packed, so the byte count stays steady.
        value = 1000 + (value + 1) % 1000;
        for (CharacterEntity* c : characters) {
            c->hp = value;
            c->armor = value;
            c->exp = value;
            c->level = value;
            c->statPoint = value;
            c->watchAdsCount = value;
            c->attackingActionId = value;
            c->score = value;
            c->killCount = value;
            c->dieCount = value;
        }
        // The timed part is the 1000 field assignments above and this call.
        server->NetworkSend();
        state.PauseTiming();
        drain();
        state.ResumeTiming();
    }
    // Packets of the last passes may still be on their way. These rounds wait at least 40 ms in
    // all, so the clients can count them before the total is read.
    for (int i = 0; i < 200; ++i) {
        drain();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The first client stands for all of them, and its total is divided by the number of passes.
    state.counters["bytesPerConnection"] = benchmark::Counter(
        static_cast<double>(clients.front()->stateBytes) / static_cast<double>(state.iterations()));
    server->StopServer();
}
// The argument is the number of clients to join and must not exceed the maxConnections of 40 set
// above.
BENCHMARK(BM_CharacterReplicationPass)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();
