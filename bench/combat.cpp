// Combat on a dedicated server: one weapon launch of 8 pellets (entities made, their attack
// messages queued for the players in range, the launch effect sent), and a server frame with 100
// characters and 300 damage entities in flight (flight, impacts, splash and damage intake on top
// of the physics step). Refills happen outside the timed part.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_manager.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/catalog/game_instance.h"
#include "src/combat/character_entity.h"
#include "src/combat/damage_entity.h"
#include "src/combat/weapon_launch.h"
#include "src/data/weapon_data.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

struct Arena {
    NetManager* server = nullptr;
    std::unique_ptr<WeaponData> shotgun;
    std::unique_ptr<WeaponData> launcher;
    SceneObject* characterTemplate = nullptr;
    std::vector<CharacterEntity*> characters;

    explicit Arena(int characterCount) {
        Log::SetConsoleLevel(LogLevel::Error);
        testing::ResetEngine();
        Physics::SetGravity({});
        characterTemplate = World::Get().CreateTemplate("Fighter");
        characterTemplate->SetLayer(8);
        characterTemplate->AddComponent<NetIdentity>();
        auto* capsule = characterTemplate->AddComponent<CapsuleCollider>();
        capsule->SetRadius(0.4f);
        capsule->SetHeight(1.8f);
        characterTemplate->AddComponent<Rigidbody>()->SetIsKinematic(true);
        characterTemplate->AddComponent<CharacterEntity>();

        shotgun = Weapon("Shotgun", Projectile("Pellet", 450, 0.3f, 0), 48, 8, 8, 4);
        launcher = Weapon("Launcher", Projectile("Rocket", 200, 3, 3), 80, 1, 0, 0);
        SceneObject* catalogObject = SceneObject::Create("catalog");
        catalogObject->SetActive(false);
        auto* catalog = catalogObject->AddComponent<GameInstance>();
        catalog->primaryWeapons = {shotgun.get(), launcher.get()};
        catalogObject->SetActive(true);

        server = SceneObject::Create("server")->AddComponent<NetManager>();
        server->networkPort = 0;
        server->RegisterTemplate(TemplateRef<SceneObject>(characterTemplate, "Fighter"));
        if (!server->StartServer()) std::abort();
        // Characters on a grid in a walled square, 4 units apart.
        const int side = 10;
        for (int i = 0; i < characterCount; ++i) {
            const Vector3 at{4.0f * static_cast<float>(i % side), 0, 4.0f * static_cast<float>(i / side)};
            SceneObject* o = World::Get().Clone(*characterTemplate, at, Quaternion::Euler(0, 37.0f * i, 0));
            server->Spawn(o);
            auto* c = o->GetComponent<CharacterEntity>();
            c->hp = 100;
            characters.push_back(c);
        }
        for (const Vector3& wall : {Vector3{-3, 0, 18}, Vector3{39, 0, 18}, Vector3{18, 0, -3}, Vector3{18, 0, 39}}) {
            SceneObject* w = SceneObject::Create("wall");
            w->GetTransform().SetPosition(wall);
            w->AddComponent<BoxCollider>()->SetSize(wall.x == 18 ? Vector3{44, 4, 0.5f} : Vector3{0.5f, 4, 44});
        }
        Physics::SyncTransforms();
        FrameLoop::StepFrames(2, 0.02f);
    }
    static TemplateRef<SceneObject> Projectile(const std::string& name, float speed, float lifeTime, float radius) {
        SceneObject* t = World::Get().CreateTemplate(name);
        t->SetLayer(9);  // the catalog's damage entity layer, as the shipped templates
        // As the shipped templates: collider, body, entity, and a model child.
        auto* collider = t->AddComponent<SphereCollider>();
        collider->SetRadius(0.08f);
        collider->SetIsTrigger(true);
        auto* body = t->AddComponent<Rigidbody>();
        body->SetUseGravity(false);
        body->SetContinuousCollision(true);
        auto* e = t->AddComponent<DamageEntity>();
        SceneObject* model = World::Get().CreateTemplate("model");
        model->GetTransform().SetParent(&t->GetTransform(), false);
        model->GetTransform().SetLocalScale({0.12f, 0.12f, 0.12f});
        model->AddComponent<MeshRenderer>();
        e->speed = speed;
        e->lifeTime = lifeTime;
        e->radius = radius;
        return TemplateRef<SceneObject>(t, name);
    }
    static std::unique_ptr<WeaponData> Weapon(const std::string& name, TemplateRef<SceneObject> templ, int32_t damage,
                                              int32_t spread, float staggerX, float staggerY) {
        auto w = std::make_unique<WeaponData>();
        w->SetName(name);
        w->damageTemplate = std::move(templ);
        w->damage = damage;
        w->spread = spread;
        w->staggerX = staggerX;
        w->staggerY = staggerY;
        return w;
    }
    /// In flight (not waiting in the pool).
    static size_t LiveEntities() {
        size_t n = 0;
        for (const DamageEntity* e : World::Get().FindAllOfType<DamageEntity>()) n += e->InPool() ? 0 : 1;
        return n;
    }
};

/// The timed launch on its own, for instruction counts (callgrind --toggle-collect='*TimedLaunch*').
[[gnu::noinline]] void TimedLaunch(const WeaponData& weapon, CharacterEntity* attacker) {
    LaunchWeapon(weapon, attacker, false);
}

// The pellets of earlier launches have hit or expired by the next one and wait in the pool; a
// launch before the timed ones fills it.
void BM_LaunchEightPellets(benchmark::State& state) {
    Arena arena(20);
    CharacterEntity* attacker = arena.characters[5];
    LaunchWeapon(*arena.shotgun, attacker, false);
    FrameLoop::StepFrames(16, 0.02f);
    for (auto _ : state) {
        TimedLaunch(*arena.shotgun, attacker);
        state.PauseTiming();
        FrameLoop::StepFrames(16, 0.02f);  // 0.32 s: past the pellets' life; the attack messages leave
        for (CharacterEntity* c : arena.characters) c->hp = 100;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LaunchEightPellets)->Unit(benchmark::kMicrosecond);

// The same launch with the pool empty (entities destroyed rather than released): eight clones.
void BM_LaunchEightPelletsWithoutPool(benchmark::State& state) {
    Arena arena(20);
    CharacterEntity* attacker = arena.characters[5];
    for (auto _ : state) {
        LaunchWeapon(*arena.shotgun, attacker, false);
        state.PauseTiming();
        for (DamageEntity* e : World::Get().FindAllOfType<DamageEntity>()) World::Get().Destroy(&e->Object());
        World::Get().ProcessDestroys();
        FrameLoop::StepFrames(16, 0.02f);  // as above
        for (CharacterEntity* c : arena.characters) c->hp = 100;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LaunchEightPelletsWithoutPool)->Unit(benchmark::kMicrosecond);

// What the launch pays the scene and physics world for its entities: eight clones of the template.
void BM_CloneEightPellets(benchmark::State& state) {
    Arena arena(20);
    const SceneObject& templ = *arena.shotgun->damageTemplate.Get();
    for (auto _ : state) {
        for (int i = 0; i < 8; ++i) World::Get().Clone(templ, {20, 1, 20}, Quaternion::Identity());
        state.PauseTiming();
        for (DamageEntity* e : World::Get().FindAllOfType<DamageEntity>()) World::Get().Destroy(&e->Object());
        World::Get().ProcessDestroys();
        FrameLoop::StepFrames(1, 0.02f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CloneEightPellets)->Unit(benchmark::kMicrosecond);

void BM_ServerFrame100Characters300Entities(benchmark::State& state) {
    Arena arena(100);
    std::mt19937 random(11);
    const auto refill = [&] {
        while (Arena::LiveEntities() < 300) {
            CharacterEntity* from = arena.characters[random() % arena.characters.size()];
            const WeaponData& weapon = random() % 4 == 0 ? *arena.launcher : *arena.shotgun;
            const float yaw = static_cast<float>(random() % 360);
            from->GetTransform().SetRotation(Quaternion::Euler(0, yaw, 0));
            LaunchWeapon(weapon, from, false);
        }
        Physics::SyncTransforms();
    };
    // Until the pool holds what the frames release and the launches take (its steady state:
    // about 60 parked), as in a long fight.
    for (int i = 0; i < 40; ++i) {
        refill();
        FrameLoop::StepFrames(1, 0.02f);
    }
    // The frame split into the physics step (less the callbacks it raises, which are the
    // impacts) and the rest, read from the physics world's own step timer.
    PhysicsWorld& physics = PhysicsWorld::Get();
    std::chrono::nanoseconds frameTime{0}, physicsTime{0};
    for (auto _ : state) {
        state.PauseTiming();
        refill();
        for (CharacterEntity* c : arena.characters) c->hp = 100;
        const auto physicsBefore = physics.StepTime() - physics.Tracker().DispatchTime();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        FrameLoop::StepFrames(1, 0.02f);  // exactly one fixed step per frame
        frameTime += std::chrono::steady_clock::now() - start;
        physicsTime += physics.StepTime() - physics.Tracker().DispatchTime() - physicsBefore;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["physics_us"] = std::chrono::duration<double, std::micro>(physicsTime).count() / frames;
    state.counters["rest_us"] =
        std::chrono::duration<double, std::micro>(frameTime - physicsTime).count() / frames;
    state.counters["live_entities"] = static_cast<double>(Arena::LiveEntities());
    state.counters["pooled"] = static_cast<double>(World::Get().FindAllOfType<DamageEntity>().size() - Arena::LiveEntities());
}
BENCHMARK(BM_ServerFrame100Characters300Entities)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();
