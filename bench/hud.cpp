// The match HUD's per-frame cost with 20 characters in the match.
//
//   ./build/release/bench/bench_hud
//
// A host (the shipped HUD template cloned by the deathmatch's client set-up) with its own player
// and 19 more characters on the score table; the HUD shows all it can at once: a reloading held
// slot, three pickups, five kill notices, the attribute cards, the clock.
// BM_HudMatchFrame/1: one whole frame of that host; /0: the same frame with the HUD inactive. The
// other characters stand still (their frame steps disabled), so the difference of the two is
// what the HUD adds to a frame: its own steps, its entries' and the canvas layout of the texts
// that changed.
// BM_HudRelayout: the whole HUD canvas laid out again (a screen resize) and its draw list built.
// BM_HudRankings: a score table of 20 rows handed to the HUD's two tables.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/frame_loop.h"
#include "engine/assets/asset_database.h"
#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/net/net_identity.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_library.h"
#include "engine/ui/rect_transform.h"
#include "src/catalog/game_instance.h"
#include "src/combat/character_entity.h"
#include "src/combat/death_match_network_game_rule.h"
#include "src/combat/game_network_manager.h"
#include "src/combat/gameplay_manager.h"
#include "src/combat/pickup_entity.h"
#include "src/data/character_attributes.h"
#include "src/data/weapon_data.h"
#include "src/hud/ui_gameplay.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

constexpr int kCharacters = 20;

struct HudMatch {
    testing::TempDir dataDir;
    AssetDatabase db;
    std::vector<std::unique_ptr<DataAsset>> records;
    GameNetworkManager* host = nullptr;
    CharacterEntity* player = nullptr;
    UIGameplay* hud = nullptr;

    template <typename T>
    T* Record(const std::string& name) {
        auto r = std::make_unique<T>();
        r->SetName(name);
        T* raw = r.get();
        records.push_back(std::move(r));
        return raw;
    }

    bool SetUp() {
        Log::SetConsoleLevel(LogLevel::Error);
        setenv("ARENA_DATA_DIR", dataDir.Path().c_str(), 1);
        testing::ResetEngine();
        Canvas::SetScreenSize({1280, 720});
        FontLibrary::SetFolder(testing::SourceDir() / "assets");
        if (!db.Load(testing::SourceDir() / "assets")) return false;
        SceneObject* fighter = World::Get().CreateTemplate("Fighter");
        fighter->AddComponent<NetIdentity>();
        fighter->AddComponent<CharacterEntity>();
        auto* rifle = Record<WeaponData>("Rifle");
        rifle->title = "Rifle";
        rifle->maxAmmo = 30;
        rifle->maxReserveAmmo = 90;

        SceneObject* catalog = SceneObject::Create("catalog");
        catalog->SetActive(false);
        auto* g = catalog->AddComponent<GameInstance>();
        g->characterTemplate =
            TemplateRef<BaseNetworkGameCharacter>(fighter->GetComponent<CharacterEntity>(), "Fighter");
        g->primaryWeapons = {rifle};
        catalog->SetActive(true);
        SceneObject* gameplay = SceneObject::Create("gameplay");
        gameplay->SetActive(false);
        gameplay->AddComponent<NetIdentity>();
        auto* tuning = gameplay->AddComponent<GameplayManager>();
        for (int i = 0; i < 5; ++i) {
            auto* a = Record<CharacterAttributes>("Attribute" + std::to_string(i));
            a->title = "Attribute " + std::to_string(i);
            a->randomWeight = 1;
            tuning->availableAttributes.push_back(a);
        }
        gameplay->SetActive(true);

        auto* rule = Record<DeathMatchNetworkGameRule>("Deathmatch");
        rule->matchTime = 3600;
        rule->uiGameplayTemplate = TemplateRef<SceneObject>(db.FindTemplate("UIGameplay"), "UIGameplay");
        SceneObject* net = SceneObject::Create("host");
        net->SetActive(false);
        host = net->AddComponent<GameNetworkManager>();
        host->networkPort = 0;
        host->gameRule = rule;
        net->SetActive(true);
        host->RegisterTemplate("Fighter", fighter);
        if (!host->StartHost()) return false;
        for (int i = 0; i < 200 && (player == nullptr || !player->isReady); ++i) {
            FrameLoop::StepFrames(1, 1.0f / 60);
            player = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local());
        }
        hud = World::Get().FindFirstOfType<UIGameplay>();
        if (player == nullptr || hud == nullptr) return false;

        for (int i = 1; i < kCharacters; ++i) {
            SceneObject* o = World::Get().Clone(*fighter);
            auto* c = o->GetComponent<CharacterEntity>();
            c->playerName = "Player " + std::to_string(i);
            c->score = i * 10;
            if (!host->Spawn(o)) return false;
            host->RegisterCharacter(c);
        }
        FrameLoop::StepFrames(2, 1.0f / 60);
        for (CharacterEntity* c : World::Get().FindAllOfType<CharacterEntity>())
            if (c != player) c->SetEnabled(false);
        for (int i = 0; i < 3; ++i) {
            auto* p = SceneObject::Create("pickup")->AddComponent<PickupEntity>();
            p->weaponData = rifle;
            p->ammoAmount = 30;
            player->PickableEntities.emplace_back(p);
        }
        player->statPoint = 3;
        player->AttackState().isReloading = true;
        player->AttackState().reloadDuration = 1e6f;
        player->AttackState().startReloadTime = static_cast<float>(Time::UnscaledTime());
        for (int i = 0; i < 5; ++i) hud->KillNotify("Player 1", "Player " + std::to_string(i + 2), "Rifle");
        FrameLoop::StepFrames(90, 1.0f / 60);  // the cards come a second after the start
        return true;
    }
};

void BM_HudMatchFrame(benchmark::State& state) {
    HudMatch match;
    if (!match.SetUp()) {
        state.SkipWithError("the match did not start");
        return;
    }
    match.hud->GetTransform().Root()->Object().SetActive(state.range(0) != 0);
    for (auto _ : state) FrameLoop::StepFrames(1, 1.0f / 60);
    state.counters["characters"] = kCharacters;
}
BENCHMARK(BM_HudMatchFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_HudRelayout(benchmark::State& state) {
    HudMatch match;
    if (!match.SetUp()) {
        state.SkipWithError("the match did not start");
        return;
    }
    Canvas* canvas = match.hud->GetTransform().Root()->Object().GetComponent<Canvas>();
    RectTransform* root = match.hud->GetComponent<RectTransform>();
    for (auto _ : state) {
        root->MarkLayoutDirty();
        benchmark::DoNotOptimize(canvas->Graphics().size());
    }
    state.counters["graphics"] = static_cast<double>(canvas->Graphics().size());
}
BENCHMARK(BM_HudRelayout)->Unit(benchmark::kMicrosecond);

void BM_HudRankings(benchmark::State& state) {
    HudMatch match;
    if (!match.SetUp()) {
        state.SkipWithError("the match did not start");
        return;
    }
    std::vector<NetworkGameScore> table;
    for (int i = 0; i < kCharacters; ++i)
        table.push_back({match.player->GetNetId() + i, "Player " + std::to_string(i), 1000 - i, i, 0, 1});
    int round = 0;
    for (auto _ : state) {
        table[0].score = ++round;  // a changed table each time, as the server's
        match.hud->UpdateRankings(table);
    }
}
BENCHMARK(BM_HudRankings)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();
