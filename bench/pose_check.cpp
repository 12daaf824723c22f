// The server's check of one player pose (CharacterPoseCheck::Refusal: the capsule's sweep from the
// last pose against static geometry and the ground probe), on the shipped island (the map with the
// most static colliders) among 100 characters standing on it.
//
//   ./build/release/bench/bench_pose_check
//   valgrind --tool=callgrind ./build/release/bench/bench_pose_check --benchmark_filter=Walking
//
// PoseCheck/0: walking on the ground, 0.3 m a pose (a sweep and a probe that meets the ground).
// PoseCheck/1: in the air 1.5 m above the ground (the probe meets nothing, the jump's reach).
// PoseCheck/2: into a wall, refused (the sweep stops at it).
// Counter refused: share of the poses refused.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/app/frame_loop.h"
#include "engine/assets/asset_database.h"
#include "engine/base/log.h"
#include "engine/net/net_identity.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/world.h"
#include "src/combat/character_entity.h"
#include "src/combat/character_pose_check.h"
#include "tests/support/engine_test.h"
#include "tests/support/test_support.h"

namespace arena {
namespace {

constexpr int kCharacters = 100;
constexpr int kCharacterLayer = 8;

struct Island {
    AssetDatabase db;
    std::vector<CharacterEntity*> characters;

    Island() {
        Log::SetConsoleLevel(LogLevel::Error);
        testing::ResetEngine();
        (void)db.Load(testing::SourceDir() / "assets");
        (void)db.BuildScene("TestIsland");
        Physics::IgnoreLayerCollision(kCharacterLayer, kCharacterLayer);
        // A 10 x 10 block of characters round the island's open middle, 2 apart.
        for (int i = 0; i < kCharacters; ++i) {
            SceneObject* o = SceneObject::Create("character");
            o->SetLayer(kCharacterLayer);
            o->GetTransform().SetPosition(
                {-30 + 2.0f * static_cast<float>(i % 10), 0, -30 + 2.0f * static_cast<float>(i / 10)});
            o->AddComponent<NetIdentity>();
            o->AddComponent<Rigidbody>()->SetFreezeRotation(true, true, true);
            auto* capsule = o->AddComponent<CapsuleCollider>();
            capsule->SetRadius(0.4f);
            capsule->SetHeight(1.8f);
            capsule->SetCenter({0, 0.9f, 0});
            characters.push_back(o->AddComponent<CharacterEntity>());
        }
        FrameLoop::StepFrames(2, 0.02f);
    }
    ~Island() { testing::ResetEngine(); }
};

void PoseCheck(benchmark::State& state) {
    Island island;
    std::vector<CharacterPoseCheck> checks(kCharacters);
    std::vector<Vector3> at;
    for (CharacterEntity* c : island.characters) at.push_back(c->GetTransform().Position());
    const int kind = static_cast<int>(state.range(0));
    if (kind == 1)
        for (Vector3& p : at) p.y = 1.5f;
    // Into the ruin's wall at x = -15, z from -8 to 2: from 0.45 m before it, 0.3 m a pose.
    if (kind == 2)
        for (size_t i = 0; i < at.size(); ++i) at[i] = {-15.95f, 0, -7.5f + 0.09f * static_cast<float>(i)};
    size_t i = 0;
    int step = 0;
    int64_t refused = 0;
    for (auto _ : state) {
        const Vector3 from = at[i];
        // Back and forth along x, one way for a round of all characters, then the other.
        const bool out = kind == 2 || (step / kCharacters) % 2 == 0;
        const Vector3 to = from + Vector3{out ? 0.3f : -0.3f, 0, 0};
        if (checks[i].Refusal(*island.characters[i], from, to) != nullptr)
            ++refused;
        else
            at[i] = to;
        i = (i + 1) % at.size();
        ++step;
    }
    state.counters["refused"] =
        benchmark::Counter(static_cast<double>(refused), benchmark::Counter::kAvgIterations);
}
BENCHMARK(PoseCheck)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();
