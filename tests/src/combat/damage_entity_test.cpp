// Damage entities: reach and flight, what an impact hits and passes through, splash, the damage
// roll, sounds and effects, attachment to the attacker, client copies, the attack message's
// receivers, and no passing through walls at any authored speed.

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/assets/asset_database.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_clips.h"
#include "engine/base/random.h"
#include "src/audio/audio_manager.h"
#include "src/combat/damage_entity_pool.h"
#include "src/combat/effect_entity.h"
#include "src/combat/pickup_entity.h"
#include "src/combat/power_up_entity.h"
#include "tests/src/combat/weapon_fixture.h"

namespace arena::testing {
namespace {

/// Stands for a pickup: something impacts pass through.
class TestPickupEntity : public SceneComponent {
    ARENA_OBJECT(TestPickupEntity, SceneComponent)
public:
    static void Describe(Fields<TestPickupEntity>&) {}
};
ARENA_REGISTER(TestPickupEntity)

/// Notes the names of the objects whose colliders its object's trigger touches.
class TouchLog : public SceneComponent {
    ARENA_OBJECT(TouchLog, SceneComponent)
public:
    std::vector<std::string> touched;
    static void Describe(Fields<TouchLog>&) {}

protected:
    // One entry per enter event, in order, so a second touch by the same object would show up as a
    // repeated name.
    void OnTriggerEnter(Collider& other) override { touched.push_back(other.Object().Name()); }
};
ARENA_REGISTER(TouchLog)

class DamageEntityTest : public WeaponFixture {
protected:
    void SetUp() override {
        WeaponFixture::SetUp();
        // Impacts ignore objects carrying a type registered here; the pickup cases below depend on
        // this call.
        DamageEntity::PassThrough(TestPickupEntity::StaticType());
        gun = Weapon("Gun", 0, {{0, 0.2f, 0.1f, 1}});
        SceneObject* fx = World::Get().CreateTemplate("Boom");
        // Half a second is 25 frames. Tests that count explosions must look within that time, and
        // tests that need a clean count must wait it out.
        fx->AddComponent<EffectEntity>()->lifeTime = 0.5f;
        boom = TemplateRef<EffectEntity>(fx->GetComponent<EffectEntity>(), "Boom");
    }
    /// An entity flying along +X from `from`, where the attacker (when given) stands.
    RecordingDamageEntity* Fire(const TemplateRef<SceneObject>& templ, Vector3 from, CharacterEntity* attacker,
                                int32_t damage = 33) {
        // The shooter is moved before the launch and physics is synchronised, so its capsule is
        // already at the launch point when the entity appears there.
        if (attacker) {
            attacker->GetTransform().SetPosition(from);
            Physics::SyncTransforms();
        }
        auto* source = templ.Get()->GetComponent<DamageEntity>();
        // Effect and sounds are written to the template and not to the launched entity, so they
        // are in place during the launch and stay set for later launches from the same template.
        source->explodeEffectTemplate = boom;
        source->hitFx = hitFx;
        DamageEntity* e = DamageEntity::InstantiateNewEntity(source, false, from, Vector3{1, 0, 0},
                                                             attacker ? attacker->GetNetId() : EmptyNetId, 0, 0);
        // Set by hand because this launch names no weapon to take the damage from. The cast below
        // needs a template whose entity is a RecordingDamageEntity.
        e->weaponDamage = damage;
        return static_cast<RecordingDamageEntity*>(e);
    }
    static size_t Booms() { return World::Get().FindAllOfType<EffectEntity>().size(); }
    /// Launched and not yet left (an entity that hit or expired is destroyed or waits in the pool).
    static bool Flying(const Ref<SceneObject>& shot) {
        // The order matters: the reference is tested first, since it may be empty once the object
        // is destroyed, and only then are the object and its component read.
        return shot && shot->ActiveInHierarchy() && !shot->GetComponent<DamageEntity>()->InPool();
    }
    std::vector<CharacterEntity*> HitTargets() const {
        std::vector<CharacterEntity*> out;
        // Keeps the order in which the hits were dealt, which the splash test relies on.
        for (const DealtHit& h : RecordingDamageEntity::Hits()) out.push_back(h.target);
        return out;
    }

    WeaponData* gun = nullptr;
    TemplateRef<EffectEntity> boom;
    std::vector<AssetPath> hitFx;
};

TEST_F(DamageEntityTest, ReachAndFlightFollowSpeedAndLifeTime) {
    auto templ = DamageTemplate("Shot", 300, 1, 2);
    StartHost();
    // Speed 300 means 30 units a second, so a life time of 1 s covers 30 units; the expected range
    // with radius 2 is 1 more than that.
    EXPECT_FLOAT_EQ(templ.Get()->GetComponent<DamageEntity>()->GetAttackRange(), 31.0f);
    // Gravity is on to show that it does not accumulate. Free fall over 0.2 s would drop the shot
    // by about 0.2 units, well outside the 0.05 allowed below; a velocity set anew each step loses
    // at most about 0.04.
    Physics::SetGravity({0, -9.81f, 0});
    Ref<SceneObject> shot(&Fire(templ, {0, 1, 0}, nullptr)->Object());
    Frames(10);
    ASSERT_TRUE(Flying(shot));
    const auto* body = shot->GetComponent<Rigidbody>();
    EXPECT_NEAR(body->Velocity().x, 30, 1e-3) << "set every step, not accumulated";
    EXPECT_NEAR(shot->GetTransform().Position().y, 1, 0.05) << "gravity never builds up";
    // The tolerance is a little more than the 0.6 units flown in one step, so a launch that starts
    // a step earlier or later still passes.
    EXPECT_NEAR(shot->GetTransform().Position().x, 30 * 0.2, 0.7);
    // 60 frames in total are 1.2 s, past the 1 s life time, while the 0.5 s effect is still there
    // to be counted.
    Frames(50);
    EXPECT_FALSE(Flying(shot)) << "gone after its life time";
    EXPECT_EQ(Booms(), 1u) << "expired in the air: the explosion effect plays";
}

TEST_F(DamageEntityTest, ImpactStopsAtWallsAndLivingCharactersAndPassesTheRest) {
    auto templ = DamageTemplate("Shot", 100, 2);
    StartHost();
    TestCharacter* attacker = Player();
    struct Case {
        const char* what;
        std::function<void(Vector3 at)> place;  // something at x = 3 in front of the shot
        bool stops;
        bool damages;
    };
    // The places are lambdas so that each obstacle is created only when its case runs. The
    // shooter's case creates nothing, because Fire itself puts the shooter at the start point.
    const Case cases[] = {
        {"wall", [&](Vector3 at) { Wall(at, {0.2f, 4, 4}); }, true, false},
        {"living character", [&](Vector3 at) { SpawnCharacter(at); }, true, true},
        {"dead character", [&](Vector3 at) { SpawnCharacter(at)->hp = 0; }, false, false},
        {"another damage entity", [&](Vector3 at) {
             // Speed 0 and a 5 s life time keep it in place for the whole case, and the larger
             // collider puts it well into the shot's way.
             SceneObject* other = World::Get().Clone(*DamageTemplate("Still", 0, 5).Get(), at, {});
             other->GetComponent<SphereCollider>()->SetRadius(0.5f);
             Physics::SyncTransforms();
         }, false, false},
        {"its attacker, standing where it starts", [&](Vector3) {}, false, false},
        {"pickup", [&](Vector3 at) {
             SceneObject* p = SceneObject::Create("Pickup");
             p->GetTransform().SetPosition(at);
             p->AddComponent<SphereCollider>()->SetRadius(0.5f);
             p->AddComponent<TestPickupEntity>();
             Physics::SyncTransforms();
         }, false, false},
        {"weapon pickup", [&](Vector3 at) {
             SceneObject* p = SceneObject::Create("WeaponPickup");
             p->GetTransform().SetPosition(at);
             p->AddComponent<SphereCollider>()->SetRadius(0.5f);
             p->AddComponent<PickupEntity>();
             Physics::SyncTransforms();
         }, false, false},
        {"power-up", [&](Vector3 at) {
             SceneObject* p = SceneObject::Create("PowerUp");
             p->GetTransform().SetPosition(at);
             p->AddComponent<SphereCollider>()->SetRadius(0.5f);
             p->AddComponent<PowerUpEntity>();
             Physics::SyncTransforms();
         }, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The case's index in the array gives its lane: the third case flies at z = 20, so
        // obstacles left by earlier cases are 10 units away or more.
        const float z = 10.0f * static_cast<float>(&k - cases);
        // The list of hits is shared by all entities and would otherwise carry over from the case
        // before.
        RecordingDamageEntity::Hits().clear();
        k.place({3, 0, z});
        const size_t boomsBefore = Booms();
        Ref<SceneObject> shot(&Fire(templ, {0, 0.5f, z}, attacker)->Object());
        Frames(30);  // 0.6 s: 6 units
        EXPECT_EQ(!Flying(shot), k.stops);
        if (Flying(shot)) {
            // The obstacle stands at x = 3, so being beyond 4 shows that the shot really went
            // through and did not merely stay alive in front of it.
            EXPECT_GT(shot->GetTransform().Position().x, 4);
        }
        EXPECT_EQ(RecordingDamageEntity::Hits().size(), k.damages ? 1u : 0u);
        // The shot's life time is 2 s and only 0.6 s have passed, so a shot that met nothing has
        // not expired either.
        EXPECT_EQ(Booms(), boomsBefore) << "a hit plays no explosion";
        // A shot that passed would fly on into the next case. Should its removal play an
        // explosion, the loop below waits until that effect is gone, so the next case starts from
        // the same count.
        if (Flying(shot)) World::Get().Destroy(shot.Get());
        Frames(1);
        while (Booms() > boomsBefore) Frames(5);
    }
}

TEST_F(DamageEntityTest, SplashDamagesLivingCharactersAroundTheImpactOnce) {
    auto templ = DamageTemplate("Rocket", 100, 2, 3);
    StartHost();
    TestCharacter* attacker = Player();  // within the radius of the impact: never its own victim
    Wall({2.5f, 0.5f, 0}, {0.2f, 4, 8});
    // The wall's near face is at x = 2.4, so the impact is about 2.2 units from this character and
    // from the dead one, inside the radius of 3. The third stands 9 units off along z and must be
    // left out.
    TestCharacter* near = SpawnCharacter({1.5f, 0, 2});
    TestCharacter* dead = SpawnCharacter({1.5f, 0, -2});
    dead->hp = 0;
    TestCharacter* far = SpawnCharacter({4, 0, 9});
    Ref<SceneObject> shot(&Fire(templ, {0, 0.5f, 0}, attacker)->Object());
    Frames(30);
    EXPECT_FALSE(Flying(shot));
    // Comparing the whole list also checks "once": a second hit on the same character would make
    // it longer.
    EXPECT_EQ(HitTargets(), std::vector<CharacterEntity*>{near});
    EXPECT_EQ(RecordingDamageEntity::Hits().front().attacker, attacker);
    (void)far;

    // A direct hit with someone beside: both, the touched one first.
    RecordingDamageEntity::Hits().clear();
    TestCharacter* touched = SpawnCharacter({3, 0, 20});
    // 1.5 units beside the touched one, so inside the splash radius. The characters of the first
    // half are 11 units away or more and cannot join the list.
    TestCharacter* beside = SpawnCharacter({3, 0, 21.5f});
    Fire(templ, {0, 0.5f, 20}, attacker);
    Frames(30);
    EXPECT_EQ(HitTargets(), (std::vector<CharacterEntity*>{touched, beside}));
}

TEST_F(DamageEntityTest, DamageVariesAroundTheRateTimesTheWeaponDamage) {
    auto templ = DamageTemplate("Shot", 100, 2);
    StartHost();
    TestCharacter* attacker = Player();
    const DamageEntity& entity = *templ.Get()->GetComponent<DamageEntity>();
    // Nothing is launched here: the roll is asked of the template's own entity, so its damage has
    // to be set directly.
    const_cast<DamageEntity&>(entity).weaponDamage = 33;
    // A fixed seed makes the 2000 rolls repeatable, and with so few possible results both ends of
    // the range turn up.
    Random::Seed(3);
    std::map<int32_t, int> seen;
    for (int i = 0; i < 2000; ++i) ++seen[entity.RollDamage(*attacker)];
    // The map is sorted by damage, so its first and last keys are the smallest and the largest
    // roll.
    EXPECT_EQ(seen.begin()->first, 31);
    EXPECT_EQ(seen.rbegin()->first, 36);
    attacker->damageRate = 2;
    seen.clear();
    for (int i = 0; i < 2000; ++i) ++seen[entity.RollDamage(*attacker)];
    // The base is now 66. The top is 71 and not twice 36, so the rate goes in before the result
    // becomes a whole number; doubling a finished roll would give 72.
    EXPECT_EQ(seen.begin()->first, 62);
    EXPECT_EQ(seen.rbegin()->first, 71);
}

TEST_F(DamageEntityTest, HitSoundPlaysOnlyForHitsAndNeverTheLastOfSeveralClips) {
    auto backend = std::make_unique<RecordingAudioBackend>();
    // Audio takes over the backend, so this raw pointer is the test's way back to the recorded
    // calls; it is valid while that backend stays installed.
    RecordingAudioBackend* recorder = backend.get();
    Audio::SetBackend(std::move(backend));
    for (const char* path : {"hit/a", "hit/b"})
        AudioClips::Add(AudioClip::FromSamples(path, 8000, 1, std::vector<int16_t>(800, 100)));
    SceneObject::Create("Audio")->AddComponent<AudioManager>();
    auto templ = DamageTemplate("Shot", 100, 2);
    StartHost();
    TestCharacter* attacker = Player();
    // May be set after the template is made, because Fire copies the list to the template at every
    // launch.
    hitFx = {{"hit/a"}, {"hit/b"}};
    for (int i = 0; i < 4; ++i) {
        // Each round has its own lane 10 units further along z, so a shot meets only the character
        // placed for it.
        SpawnCharacter({3, 0, 10.0f * static_cast<float>(i)});
        Fire(templ, {0, 0.5f, 10.0f * static_cast<float>(i)}, attacker);
        Frames(30);
    }
    // The shot has no splash radius and nobody stands in this lane, so it stops without hitting
    // anyone.
    Wall({3, 0.5f, -20}, {0.2f, 4, 4});
    Fire(templ, {0, 0.5f, -20}, attacker);
    Frames(30);
    const auto plays = recorder->Of(RecordingAudioBackend::Kind::Play);
    ASSERT_EQ(plays.size(), 4u) << "the wall with nobody near is silent";
    // With two clips, leaving out the last makes the choice certain, so no seed is needed: all
    // four hits must play the first.
    for (const auto& p : plays) EXPECT_EQ(p.clipPath, "hit/a");
}

TEST_F(DamageEntityTest, ClientCopyHitsAndVanishesWithoutDamage) {
    auto templ = DamageTemplate("Shot", 100, 2);
    // No server on this process: what a client sees of another player's shot.
    SceneObject* victim = World::Get().Clone(*characterTemplate, {3, 0, 0}, Quaternion::Identity());
    // No server has given this character its health, and a character at 0 would count as dead and
    // let the shot pass.
    victim->GetComponent<CharacterEntity>()->hp = 100;
    Physics::SyncTransforms();
    Ref<SceneObject> shot(&Fire(templ, {0, 0.5f, 0}, nullptr)->Object());
    // Fire was given no shooter and so passed the empty id; this makes the copy look like one that
    // came from another player.
    shot->GetComponent<DamageEntity>()->attackerNetId = 7;
    Frames(30);
    EXPECT_FALSE(Flying(shot)) << "it stops at the character like the server's copy";
    EXPECT_TRUE(RecordingDamageEntity::Hits().empty());
}

TEST_F(DamageEntityTest, AttachedSwingStaysAtTheHandAsTheAttackerMovesAndTurns) {
    auto templ = DamageTemplate("Swing", 0, 5, 0, true);
    // Set on the template, before the launch, because the offset decides where the swing is
    // placed.
    templ.Get()->GetComponent<DamageEntity>()->spawnForwardOffset = 1;
    StartHost();
    TestCharacter* attacker = Player();
    Ref<SceneObject> swing(&Fire(templ, {50, 50, 50}, attacker)->Object());
    const Vector3 offset = swing->GetTransform().Position() - attacker->GetTransform().Position();
    // The launch direction was +X, yet the offset is along +Z: it follows the way the character
    // faces, which is unturned here.
    EXPECT_NEAR(offset.z, 1, 1e-4) << "in front of the launch point, wherever the message said";
    // Moves and turns in the same frame, 9 degrees at a time. After 20 frames the character is at
    // (2, 0, 1) facing -Z, so the swing belongs at (2, 0, 0).
    for (int i = 1; i <= 20; ++i) {
        attacker->GetTransform().SetPositionAndRotation({0.1f * i, 0, 0.05f * i},
                                                        Quaternion::Euler(0, 9.0f * i, 0));
        Frames(1);
    }
    ASSERT_TRUE(Flying(swing));
    const Transform& a = attacker->GetTransform();
    // One frame moves the character by about 0.11 units, so a swing that lags by a single frame
    // falls outside the 0.02 tolerance.
    EXPECT_TRUE(Vector3::ApproxEqual(swing->GetTransform().Position(), a.Position() + a.Forward(), 0.02f))
        << "turned with the attacker";
    EXPECT_TRUE(Quaternion::ApproxEqual(swing->GetTransform().Rotation(), a.Rotation(), 0.5f));
}

// A launch starts inside the attacker's capsule (its launch point is its centre here): the
// entity passes out of it in its first step, whichever way it faces.
TEST_F(DamageEntityTest, PelletLeavesItsAttackersCapsuleInItsFirstStep) {
    auto templ = DamageTemplate("Pellet", 450, 1);  // 0.9 units per step
    StartHost();
    TestCharacter* attacker = Player();
    const DamageEntity* source = templ.Get()->GetComponent<DamageEntity>();
    for (int yaw = 0; yaw < 360; yaw += 15) {
        SCOPED_TRACE(yaw);
        // Each heading gets its own place, 45 units from the one before, so pellets still in the
        // air from earlier headings are far from this launch.
        const Vector3 from{0, 0.5f, 300.0f + 3.0f * static_cast<float>(yaw)};
        attacker->GetTransform().SetPosition(from);
        Physics::SyncTransforms();
        const float radians = static_cast<float>(yaw) * 3.14159265f / 180;
        // Called directly because Fire launches along +X only, while this needs all 24 headings
        // around the circle.
        DamageEntity* e = DamageEntity::InstantiateNewEntity(source, false, from, {std::sin(radians), 0, std::cos(radians)},
                                                             attacker->GetNetId(), 0, 0);
        // Read back from the entity and not taken from `from`, so the distance covers the first
        // step alone, wherever the launch placed it.
        const Vector3 start = e->GetTransform().Position();
        Frames(1);
        // 450 * 0.1 * 0.02 s is 0.9. A pellet held up by the capsule it starts in would have
        // travelled less.
        EXPECT_NEAR((e->GetTransform().Position() - start).Magnitude(), 0.9f, 0.01f);
    }
}

TEST_F(DamageEntityTest, MissingTemplatesAndUnknownWeaponsCreateNothing) {
    StartHost();
    // Each way a launch can lack a template yields null and not a half-made entity: no source at
    // all, an unknown weapon id, and a known weapon whose record names no template. Callers have
    // to be ready for null.
    EXPECT_EQ(DamageEntity::InstantiateNewEntity(nullptr, false, {}, {0, 0, 1}, EmptyNetId, 0, 0), nullptr);
    OpMsgCharacterAttack message;
    message.weaponId = "NoSuchWeapon";
    EXPECT_EQ(DamageEntity::InstantiateNewEntity(message), nullptr);
    message.weaponId = "Gun";  // a record without a damage template
    EXPECT_EQ(DamageEntity::InstantiateNewEntity(message), nullptr);
    EXPECT_EQ(EffectEntity::PlayEffect({}, Player()->GetTransform()), nullptr);
}

// No entity of the shipped content passes through a thin wall, wherever its steps fall.
TEST_F(DamageEntityTest, ShippedProjectilesStopAtThinWallsAtTheirSpeeds) {
    AssetDatabase db;
    (void)db.Load(SourceDir() / "assets");
    StartHost();
    float fastest = 0;
    int fired = 0;
    for (const char* name : {"Bullet", "Pellet", "Rocket", "Grenade"}) {
        const SceneObject* templ = db.FindTemplate(name);
        ASSERT_NE(templ, nullptr) << name;
        const DamageEntity* source = templ->GetComponent<DamageEntity>();
        // The same conversion as in flight: a tenth of the speed is units per second, times the
        // length of a fixed step.
        const float perStep = source->speed * 0.1f * Time::kFixedDeltaTime;
        fastest = std::max(fastest, source->speed);
        for (int i = 0; i < 8; ++i) {
            // Counts across all names, so each of the 32 shots gets a wall and a lane of its own.
            const float z = 10.0f * static_cast<float>(fired++);
            Wall({6, 1, z}, {0.05f, 3, 3});
            // Shifts the start by eighths of a step. The wall then falls at a different point
            // between two positions each time, which a single start could miss by luck.
            const float start = perStep * static_cast<float>(i) / 8;
            Ref<SceneObject> shot(&DamageEntity::InstantiateNewEntity(source, false, {start, 1, z}, {1, 0, 0},
                                                                       EmptyNetId, 0, 0)
                                       ->Object());
            FramesUntil([&] { return !Flying(shot); }, 1.0);
            EXPECT_FALSE(Flying(shot)) << name << " from " << start << " flew through the wall";
        }
    }
    // Keeps the test meaningful: at one unit per step the fastest entity covers twenty times the
    // wall's 0.05 thickness, so checking only the positions at step ends could skip the wall.
    // Slower content would make the loop above prove little.
    EXPECT_GE(fastest * 0.1f * Time::kFixedDeltaTime, 1.0f) << "the range covers more than a unit per step";
}

TEST_F(DamageEntityTest, DamageEntitiesNeverTouchEachOtherButStillTouchTheRest) {
    // A template off the catalog's layer (the fixture's) is moved onto it.
    auto templ = DamageTemplate("Still", 0, 5);
    StartHost();
    // Changed on the template before cloning, so both entities get the large collider and a log.
    // With radius 0.5 and only 0.2 units between them they overlap, and only the layer keeps them
    // apart.
    templ.Get()->GetComponent<SphereCollider>()->SetRadius(0.5f);
    templ.Get()->AddComponent<TouchLog>();
    SceneObject* pickup = SceneObject::Create("Pickup");  // passed through: both stay to see it
    pickup->GetTransform().SetPosition({0.1f, 0.6f, 20});
    pickup->AddComponent<SphereCollider>()->SetRadius(0.3f);
    pickup->AddComponent<TestPickupEntity>();
    SceneObject* a = World::Get().Clone(*templ.Get(), {0, 0, 20}, {});
    SceneObject* b = World::Get().Clone(*templ.Get(), {0.2f, 0, 20}, {});
    const auto* logA = a->GetComponent<TouchLog>();
    const auto* logB = b->GetComponent<TouchLog>();
    Frames(3);
    EXPECT_EQ(a->Layer(), catalog->damageEntityLayer);
    // The exact list says two things: the pickup was noticed once, and the overlapping neighbour
    // not at all.
    EXPECT_EQ(logA->touched, std::vector<std::string>{"Pickup"});
    EXPECT_EQ(logB->touched, std::vector<std::string>{"Pickup"});

    AssetDatabase db;
    (void)db.Load(SourceDir() / "assets");
    for (const char* name : {"Bullet", "Pellet", "Rocket", "Grenade", "MeleeSwing"}) {
        const SceneObject* shipped = db.FindTemplate(name);
        ASSERT_NE(shipped, nullptr) << name;
        // The clones above were moved onto the layer when they were created; here the authored
        // templates themselves must already be on it.
        EXPECT_EQ(shipped->Layer(), catalog->damageEntityLayer) << name << " is authored off the default layer";
    }
}

// Entities that hit or expired wait in their template's pool and come back as new ones.
class DamageEntityPoolTest : public DamageEntityTest {
protected:
    // The argument includes inactive objects, so entities waiting in the pool are counted as well
    // as flying ones.
    static size_t AllEntities() { return World::Get().FindAllOfType<DamageEntity>(true).size(); }
    // Idle entities are counted per template, so a template of its own gives a case a pool of its
    // own.
    static size_t Idle(const TemplateRef<SceneObject>& templ) {
        return DamageEntityPool::IdleCount(*templ.Get()->GetComponent<DamageEntity>());
    }
};

// Each case ends a first life in its own way, then launches the same template twice: once out of
// the pool and once, with the pool empty, as a new clone. The two fly in parallel lanes and are
// compared frame by frame, so state left over from the first life shows as a difference.
TEST_F(DamageEntityPoolTest, ReusedEntityFliesHitsAndExpiresAsANewOne) {
    struct Case {
        const char* firstLife;
        bool attached;
        std::function<void(Vector3 lane)> place;  // what ends the first life, in its lane
    };
    const Case cases[] = {
        {"hit a living character", false, [&](Vector3 at) { SpawnCharacter(at + Vector3{2, 0, 0}); }},
        {"hit a wall", false, [&](Vector3 at) { Wall(at + Vector3{2, 0.5f, 0}, {0.2f, 4, 4}); }},
        {"expired in the air", false, [](Vector3) {}},
        {"was attached to its attacker", true, [](Vector3) {}},
    };
    StartHost();
    TestCharacter* attacker = Player();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.firstLife);
        const float lane = 100.0f * static_cast<float>(&k - cases);
        // A new name per case means a new template and an empty pool. At 10 units a second for 0.4
        // s a shot can fly 4 units, so the obstacles 2 units ahead are reached before it expires.
        auto templ = DamageTemplate(std::string("Shot") + k.firstLife, k.attached ? 0 : 100, 0.4f, 0, k.attached);
        SceneObject* model = World::Get().CreateTemplate("model");
        // A child object, so the test also covers transforms below the entity's root.
        model->GetTransform().SetParent(&templ.Get()->GetTransform(), false);
        model->GetTransform().SetLocalPosition({0, 0.1f, 0});

        // The first life, with its state and fields changed on the way.
        k.place({0, 0.5f, lane});
        const size_t spawned = host->SpawnedCount();
        DamageEntity* first = Fire(templ, {0, 0.5f, lane}, attacker);
        Ref<SceneObject> firstObject(&first->Object());
        Frames(2);
        // Altered in flight on purpose: a reused entity must have these back at the template's
        // values, and the child back at its place.
        first->speed = 150;
        first->radius = 9;
        firstObject->GetTransform().Children()[0]->SetLocalPosition({5, 5, 5});
        ASSERT_TRUE(FramesUntil([&] { return !Flying(firstObject); }, 1));
        Frames(1);
        ASSERT_TRUE(firstObject) << "kept, not destroyed";
        EXPECT_EQ(host->SpawnedCount(), spawned) << "damage entities stay local to each peer";
        EXPECT_EQ(Idle(templ), 1u);
        EXPECT_EQ(firstObject->GetTransform().Parent(), nullptr) << "off its attacker while it waits";
        EXPECT_TRUE(firstObject->GetComponent<Rigidbody>()->IsSleeping()) << "out of the physics steps";

        // The second launch takes it back: side by side with a new clone, both in the open.
        RecordingDamageEntity::Hits().clear();
        const Vector3 reusedLane{0, 0.5f, lane + 20}, newLane{0, 0.5f, lane + 40};
        // Three units ahead is 0.3 s of flight, inside the 0.4 s life time. The -0.5 sets the
        // character's feet on the ground while the shot flies at 0.5.
        TestCharacter* reusedTarget = k.attached ? nullptr : SpawnCharacter(reusedLane + Vector3{3, -0.5f, 0});
        TestCharacter* newTarget = k.attached ? nullptr : SpawnCharacter(newLane + Vector3{3, -0.5f, 0});
        TestCharacter* other = k.attached ? SpawnCharacter(newLane) : nullptr;  // a second attacker
        attacker->GetTransform().SetPosition(reusedLane);
        Physics::SyncTransforms();
        // May include the first life's explosion. That effect lasts 0.5 s and the second life at
        // most about 0.4 s, so it is still there when the count is compared at the end.
        const size_t booms = Booms();
        const size_t spawnedNow = host->SpawnedCount();
        DamageEntity* reused = Fire(templ, reusedLane, attacker);
        // The same object again, compared by address. The checks that follow cover what the first
        // life changed: the dead flag, speed, radius, trigger, layer, child transform and parent.
        ASSERT_EQ(&reused->Object(), firstObject.Get()) << "the pooled entity, not a clone";
        EXPECT_EQ(Idle(templ), 0u);
        EXPECT_FALSE(reused->isDead);
        EXPECT_EQ(reused->speed, templ.Get()->GetComponent<DamageEntity>()->speed);
        EXPECT_EQ(reused->radius, 0.0f);
        EXPECT_TRUE(reused->GetComponent<SphereCollider>()->IsTrigger());
        EXPECT_EQ(reused->Object().Layer(), catalog->damageEntityLayer);
        EXPECT_TRUE(Vector3::ApproxEqual(firstObject->GetTransform().Children()[0]->LocalPosition(), {0, 0.1f, 0}, 1e-6f));
        EXPECT_EQ(reused->GetTransform().Parent() != nullptr, k.attached);
        Ref<SceneObject> reusedObject(&reused->Object());

        DamageEntity* fresh = nullptr;
        if (k.attached) {
            // Needs a second shooter, because both swings stay attached at the same time and each
            // must have a hand of its own in its own lane.
            fresh = Fire(templ, newLane, other);  // stands still like the first
        } else {
            fresh = Fire(templ, newLane, attacker);
            // Fire has just moved the shooter to the new lane. Taken away, it leaves both shots
            // starting in the open, which keeps the comparison even.
            attacker->GetTransform().SetPosition({-50, 0, lane});  // neither starts inside it
            Physics::SyncTransforms();
        }
        ASSERT_NE(&fresh->Object(), firstObject.Get());
        Ref<SceneObject> freshObject(&fresh->Object());
        int frames = 0;
        // The cap of 60 frames is 1.2 s, three times the life time, so an entity that never ends
        // fails the test and does not hang it.
        while (Flying(reusedObject) && frames < 60) {
            ASSERT_EQ(Flying(freshObject), true) << "frame " << frames;
            // Positions relative to each lane's start, so the two can be compared although they
            // fly 20 units apart.
            const Vector3 a = reusedObject->GetTransform().Position() - reusedLane;
            const Vector3 b = freshObject->GetTransform().Position() - newLane;
            ASSERT_TRUE(Vector3::ApproxEqual(a, b, 1e-4f)) << "frame " << frames;
            Frames(1);
            ++frames;
        }
        // The loop ends when the reused entity does and asserts in every round that the new one is
        // still flying, so both must have ended in the same step.
        EXPECT_FALSE(Flying(freshObject)) << "both end in the same frame";
        if (k.attached) {
            EXPECT_EQ(Booms(), booms + 2) << "both expired at the hand";
            // 0.4 s are 20 frames. A reused entity that kept the age of its first life would end
            // much sooner.
            EXPECT_NEAR(frames, 0.4 / 0.02, 2.5) << "a whole life time";
        } else {
            const auto hits = HitTargets();
            EXPECT_EQ(hits.size(), 2u);
            EXPECT_EQ(std::count(hits.begin(), hits.end(), reusedTarget), 1);
            EXPECT_EQ(std::count(hits.begin(), hits.end(), newTarget), 1);
            EXPECT_EQ(Booms(), booms) << "hits play no explosion";
        }
        Frames(1);
        // Neither the reused entity nor the clone was spawned over the network, so the count is
        // the one taken before both launches.
        EXPECT_EQ(host->SpawnedCount(), spawnedNow);
    }
}

TEST_F(DamageEntityPoolTest, PoolIsBoundedAndGoesWithTheScene) {
    auto templ = DamageTemplate("Spark", 10, 0.1f);
    StartHost();
    const int extra = 3;
    // Three more than the pool may hold, so both outcomes occur: kept and destroyed.
    const int launched = static_cast<int>(DamageEntityPool::kMaxIdlePerTemplate) + extra;
    for (int i = 0; i < launched; ++i) Fire(templ, {500, 1, 3.0f * static_cast<float>(i)}, nullptr);
    // 0.2 s is twice the life time, so all have expired, while their 0.5 s effects can still be
    // counted.
    Frames(10);
    EXPECT_EQ(Idle(templ), DamageEntityPool::kMaxIdlePerTemplate);
    EXPECT_EQ(AllEntities(), DamageEntityPool::kMaxIdlePerTemplate) << "the rest are destroyed";
    EXPECT_EQ(Booms(), static_cast<size_t>(launched)) << "every expiry explodes, pooled or not";

    // Clears the effects of the expiries, so that one found after the scene has gone could only
    // come from its destruction.
    for (EffectEntity* e : World::Get().FindAllOfType<EffectEntity>()) World::Get().Destroy(&e->Object());
    Frames(1);
    World::Get().DestroySceneObjects();
    EXPECT_EQ(AllEntities(), 0u);
    EXPECT_EQ(Idle(templ), 0u);
    EXPECT_EQ(Booms(), 0u) << "a waiting entity has left already: no explosion as the scene goes";

    // After the scene has gone the pool must not hand out an entity that went with it.
    Ref<SceneObject> shot(&Fire(templ, {500, 1, 0}, nullptr)->Object());
    Frames(2);
    EXPECT_TRUE(Flying(shot)) << "a new clone once the pool is empty";
}

// Attack messages go to the clients of players within the reach plus the margin, never to bots.
class AttackMessageTest : public DamageEntityTest {};

TEST_F(AttackMessageTest, OnlyPlayersInRangeHearOfAnAttack) {
    gun->damageTemplate = DamageTemplate("Shot", 300, 1, 2);  // reach 31: told within 36
    // Two entities per attack, so each client that is told receives two messages for one shot.
    gun->spread = 2;
    StartHost();
    TestCharacter* attacker = Player();
    attacker->GetTransform().SetPosition({0, 0, 0});
    SpawnCharacter({0, 0, -30});  // a bot in range: no client to tell
    std::vector<NetManager*> clients;
    std::vector<int> received(2, 0);
    for (int i = 0; i < 2; ++i) {
        auto* m = SceneObject::Create("Client")->AddComponent<NetManager>();
        m->playerTemplate = host->playerTemplate;
        m->RegisterTemplate(m->playerTemplate);
        m->networkPort = host->Port();
        // Registered before the client starts, so no message can arrive without a handler. The
        // index is captured by value because the loop variable is gone by the time messages come.
        m->RegisterClientMessage<OpMsgCharacterAttack>(
            static_cast<MessageId>(OpMsgCharacterAttack::kOpId),
            [&received, i](NetConnection&, const OpMsgCharacterAttack&) { ++received[static_cast<size_t>(i)]; });
        ASSERT_TRUE(m->StartClient());
        clients.push_back(m);
    }
    // Three are the host's own player and the two clients. The sleep gives the sockets real time
    // between frames, and the limit ends the wait if a client never joins.
    for (int i = 0; i < 2000 && host->PlayerCount() < 3; ++i) {  // real time for the handshakes
        Frames(1);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_EQ(host->PlayerCount(), 3);
    // Move the server's instances of the two players: one at 35 (told), one at 37 (not).
    std::vector<CharacterEntity*> players;
    // Walks the server's connections and leaves out the shooter, which also has one here; the bot
    // belongs to no connection and does not appear.
    for (NetConnection* connection : host->Connections())
        for (const auto& pc : host->PlayerControllers(*connection))
            if (auto* c = pc.object->GetComponent<CharacterEntity>(); c != attacker) players.push_back(c);
    ASSERT_EQ(players.size(), 2u);
    // Their first spawn puts them at a spawn position: place them once it is done.
    for (int i = 0; i < 2000 && !(players[0]->isReady && players[1]->isReady); ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_TRUE(players[0]->isReady && players[1]->isReady);
    players[0]->GetTransform().SetPosition({35, 0, 0});
    players[1]->GetTransform().SetPosition({0, 0, 37.5f});
    // Five rounds and no reserve, so each shot can be read off the magazine: 4 after the first, 3
    // after the second.
    Give(*attacker, *gun, 5, 0);
    attacker->OnCmdAttack();
    ASSERT_TRUE(FramesUntil([&] { return SlotOf(*attacker, *gun).currentAmmo == 4; }, 2));
    // Stopped as soon as one round is gone, so that one attack and its two messages are all there
    // is to count.
    attacker->OnCmdStopAttack();
    for (int i = 0; i < 2000 && received[0] + received[1] < 2; ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // The wait above ends with the expected messages; these frames give a message sent to the
    // wrong player time to arrive.
    Frames(10);
    std::vector<int> sorted = received;
    // The order of the server's connections need not match the order of the clients here, so only
    // the set of counts is compared.
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, (std::vector<int>{0, 2}))
        << "the player at 35 hears of both entities, the one at 37.5 not";
    EXPECT_EQ(hostAttackMessages.size(), 2u) << "the attacker's own client too";
    EXPECT_EQ(hostAttackMessages.front().weaponId, "Gun");
    EXPECT_EQ(hostAttackMessages.front().attackerNetId, attacker->GetNetId());

    // At the edge it is the capsule (radius 0.4) that counts, not its centre or its bounds: the
    // one told before now reaches 0.05 beyond 36, the other 0.05 within.
    const size_t toldBefore = received[0] == 2 ? 0 : 1;
    // Less the capsule's 0.4 this player's nearest point is at 36.05, just out of range; the
    // other's is at 35.95, just inside. By their centres both would be out.
    players[0]->GetTransform().SetPosition({36.45f, 0, 0});
    players[1]->GetTransform().SetPosition({0, 0, 36.35f});
    Frames(2);
    attacker->OnCmdAttack();
    ASSERT_TRUE(FramesUntil([&] { return SlotOf(*attacker, *gun).currentAmmo == 3; }, 2));
    attacker->OnCmdStopAttack();
    // Four in total: two from the first attack and two from this one.
    for (int i = 0; i < 2000 && received[0] + received[1] < 4; ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    Frames(10);
    // The count stays at the first attack's 2, while the other client goes from 0 to 2, so the two
    // players have swapped roles.
    EXPECT_EQ(received[toldBefore], 2) << "0.05 beyond the edge: not told";
    EXPECT_EQ(received[1 - toldBefore], 2) << "0.05 within the edge: told of both entities";
}

}  // namespace
}  // namespace arena::testing
