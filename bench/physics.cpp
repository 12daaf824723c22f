// The physics layer: one fixed step of a match-sized scene, and sphere overlap queries.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/app/frame_loop.h"
#include "engine/base/random.h"
#include "engine/base/time.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/scene/world.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

constexpr int kCharacterLayer = 8;

void Fresh() {
    testing::ResetEngine();
    // As the game sets it up: characters pass through each other.
    Physics::IgnoreLayerCollision(kCharacterLayer, kCharacterLayer);
}

Rigidbody* Character(Vector3 at) {
    SceneObject* o = SceneObject::Create("Character");
    o->SetLayer(kCharacterLayer);
    o->GetTransform().SetPosition(at);
    auto* capsule = o->AddComponent<CapsuleCollider>();
    capsule->SetCenter({0, 1, 0});
    auto* body = o->AddComponent<Rigidbody>();
    body->SetFreezeRotation(true, true, true);
    return body;
}

// Per-step cost of the match scene: a 120 x 120 floor with 200 static boxes, 100 dynamic
// capsule characters walking on it (a velocity change towards their heading every step, as
// movement does), and 300 trigger spheres on rigid bodies flying about (pickups' and
// projectiles' volumes). Times PhysicsWorld::PhysicsStep only (poses in, Bullet step, poses out,
// events), not components' OnPhysicsStep.
void MatchStep(benchmark::State& state) {
    Fresh();
    Random::Seed(7);
    auto in = [](float half) { return Random::Range(-half, half); };
    SceneObject* floor = SceneObject::Create("Floor");
    floor->GetTransform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->SetSize({120, 1, 120});
    for (int i = 0; i < 200; ++i) {
        SceneObject* box = SceneObject::Create("Box");
        box->SetTag("Wall");
        box->GetTransform().SetPosition({in(55), 1, in(55)});
        box->GetTransform().SetEulerAngles({0, Random::Range(0.0f, 90.0f), 0});
        box->AddComponent<BoxCollider>()->SetSize({Random::Range(1.0f, 4.0f), 2, Random::Range(0.2f, 4.0f)});
    }
    std::vector<Rigidbody*> characters;
    for (int i = 0; i < 100; ++i) characters.push_back(Character({in(50), 0, in(50)}));
    std::vector<Rigidbody*> triggers;
    for (int i = 0; i < 300; ++i) {
        SceneObject* o = SceneObject::Create("Trigger");
        o->GetTransform().SetPosition({in(55), 1, in(55)});
        auto* sphere = o->AddComponent<SphereCollider>();
        sphere->SetRadius(0.5f);
        sphere->SetIsTrigger(true);
        auto* body = o->AddComponent<Rigidbody>();
        body->SetUseGravity(false);
        triggers.push_back(body);
    }
    PhysicsWorld& physics = PhysicsWorld::Get();
    for (int i = 0; i < 50; ++i) physics.PhysicsStep(Time::kFixedDeltaTime);  // land first

    int step = 0;
    for (auto _ : state) {
        const float t = static_cast<float>(step++) * Time::kFixedDeltaTime;
        for (size_t i = 0; i < characters.size(); ++i) {
            const float heading = 0.3f * t + static_cast<float>(i);
            const Vector3 want = Vector3{std::cos(heading), 0, std::sin(heading)} * 3.0f;
            Vector3 change = want - characters[i]->Velocity();
            change.y = 0;
            characters[i]->AddVelocityChange(change);
        }
        for (size_t i = 0; i < triggers.size(); ++i) {
            const float heading = 0.5f * t + static_cast<float>(i);
            triggers[i]->SetVelocity(Vector3{std::cos(heading), 0, std::sin(heading)} * 6.0f);
        }
        physics.PhysicsStep(Time::kFixedDeltaTime);
    }
    state.counters["pairs"] = static_cast<double>(physics.Tracker().PairCount());
    Fresh();
}
BENCHMARK(MatchStep)->Unit(benchmark::kMicrosecond);

// OverlapSphere of radius 2 among 100 characters (10 x 10, 3 apart), on the character layer,
// centred on one character after another (finds it and some neighbours).
void OverlapSphereAmongCharacters(benchmark::State& state) {
    Fresh();
    std::vector<Vector3> centres;
    for (int x = 0; x < 10; ++x)
        for (int z = 0; z < 10; ++z) {
            Vector3 at{3.0f * static_cast<float>(x), 0, 3.0f * static_cast<float>(z)};
            Character(at)->SetUseGravity(false);
            centres.push_back(at + Vector3{1.2f, 1, 0});
        }
    PhysicsWorld::Get().PhysicsStep(Time::kFixedDeltaTime);
    std::vector<Collider*> found;
    size_t i = 0;
    int total = 0;
    for (auto _ : state) {
        total += Physics::OverlapSphere(centres[i], 2, found, 1u << kCharacterLayer);
        i = (i + 1) % centres.size();
    }
    state.counters["found"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    Fresh();
}
BENCHMARK(OverlapSphereAmongCharacters);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();
