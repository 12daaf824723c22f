// Per-frame costs of the render data: projecting points through a camera (overhead bars, the
// minimap, aiming) and stepping particle effects.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/anim/particle_system.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

void WorldToScreenHundredPoints(benchmark::State& state) {
    testing::ResetEngine();
    SceneObject* o = SceneObject::Create("camera");
    // From 10 up and 10 back, a 45 degree pitch aims at the origin, near the ground points with x
    // from -5 to 4 and z from 0 to 9.
    o->GetTransform().SetPositionAndRotation({0, 10, -10}, Quaternion::Euler(45, 0, 0));
    auto* camera = o->AddComponent<Camera>();
    std::vector<Vector3> points;
    for (int i = 0; i < 100; ++i)
        points.push_back({static_cast<float>(i % 10) - 5, 0, static_cast<float>(i / 10)});
    for (auto _ : state) {
        float sum = 0;
        for (Vector3 p : points) sum += camera->WorldToScreenPoint(p).x;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(WorldToScreenHundredPoints)->Unit(benchmark::kMicrosecond);

void ParticleStep(benchmark::State& state) {
    testing::ResetEngine();
    SceneObject* o = SceneObject::Create("fx");
    // The object stays inactive while the effect is configured, so the settings are in place
    // before it is activated and played.
    o->SetActive(false);
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->randomSeed = 5;
    ps->startLifetime = 2;
    ps->gravity = 1;
    ps->spreadAngle = 180;
    ps->maxParticles = static_cast<int>(state.range(0));
    // With a lifetime of 2 s, this rate alone would keep twice the cap alive (300 per second gives
    // 600), so the cap is what limits the count.
    ps->emissionRate = static_cast<float>(state.range(0));  // steady state: the cap, refilled as they die
    o->SetActive(true);
    ps->Play();
    // 200 steps are about 3.3 s, longer than one lifetime, so the first particles have expired and
    // been replaced before timing starts.
    for (int i = 0; i < 200; ++i) ps->Simulate(1.0f / 60);
    for (auto _ : state) {
        ps->Simulate(1.0f / 60);
        benchmark::DoNotOptimize(ps->Particles().data());
    }
    state.counters["alive"] = ps->ParticleCount();
}
BENCHMARK(ParticleStep)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();
