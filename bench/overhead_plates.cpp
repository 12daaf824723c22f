// Keeping the overhead plates apart: one frame's OverheadPlates::Arrange over the shipped
// fighter's plates, seen by the follow camera at 1280 x 720.
//
//   ./build/release/bench/bench_overhead_plates
//
// BM_ArrangeCrowd/N: N fighters within 2 m of each other (a landing after the drop), every plate
// over the others until pushed. BM_ArrangeSpread/100: 100 fighters 4 m apart on a 40 m arena,
// few plates touching.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "engine/assets/asset_database.h"
#include "engine/base/log.h"
#include "engine/net/net_manager.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/world.h"
#include "engine/ui/font_library.h"
#include "src/combat/overhead_plates.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

Camera* SetUp(AssetDatabase& db) {
    Log::SetConsoleLevel(LogLevel::Error);
    testing::ResetEngine();
    FontLibrary::SetFolder(testing::SourceDir() / "assets");
    Screen::SetSize(1280, 720);
    (void)db.Load(testing::SourceDir() / "assets");
    SceneObject::Create("Net")->AddComponent<NetManager>();
    SceneObject* eye = SceneObject::Create("camera");
    eye->GetTransform().SetPositionAndRotation({0, 12, -12}, Quaternion::Euler(45, 0, 0));
    return eye->AddComponent<Camera>();
}

void Fighter(const AssetDatabase& db, Vector3 at) {
    World::Get().Clone(*db.FindTemplate("Character"), at, Quaternion::Identity());
}

void Run(benchmark::State& state, const Camera& camera) {
    for (auto _ : state) OverheadPlates::Arrange(camera);
    state.counters["plates"] = static_cast<double>(OverheadPlates::ShownPlates().size());
}

void BM_ArrangeCrowd(benchmark::State& state) {
    AssetDatabase db;
    const Camera* camera = SetUp(db);
    const int n = static_cast<int>(state.range(0));
    // A spiral of radius up to 2 m around the origin.
    for (int i = 0; i < n; ++i) {
        const float a = static_cast<float>(i) * 2.4f;
        const float r = 2.0f * static_cast<float>(i) / static_cast<float>(n);
        Fighter(db, {r * std::cos(a), 0, r * std::sin(a)});
    }
    Run(state, *camera);
}
BENCHMARK(BM_ArrangeCrowd)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_ArrangeSpread(benchmark::State& state) {
    AssetDatabase db;
    const Camera* camera = SetUp(db);
    for (int i = 0; i < 100; ++i)
        Fighter(db, {static_cast<float>(i % 10) * 4 - 18, 0, static_cast<float>(i / 10) * 4 - 18});
    Run(state, *camera);
}
BENCHMARK(BM_ArrangeSpread)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();
