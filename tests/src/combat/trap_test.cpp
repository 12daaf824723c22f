/*
 * Runs traps on a live host and checks whom they hurt, how often, and how they patrol. SetUp
 * prepares a short-lived hit effect and starts the host, and SpawnTrap then builds a template per
 * trap, clones it into the world and spawns the clone. The tests place characters inside the
 * trigger, step frames, and read hit points, death state or patrol state after the step. Hits are
 * inferred from changes in hit points, so timings are only as fine as one frame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/time.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "src/combat/effect_entity.h"
#include "src/combat/trap_entity.h"
#include "tests/src/combat/world_fixture.h"

namespace arena::testing {
namespace {

class TrapTest : public WorldFixture {
protected:
    /// A spawned trap with a 2 x 2 x 2 trigger at `at`, patrolling through `waypoints` (objects of
    /// the scene) at one unit per second.
    TrapEntity* SpawnTrap(Vector3 at, const std::vector<Vector3>& waypoints) {
        // The counter gives each trap's template its own name, so a test that spawns two traps
        // registers two distinct templates with the host.
        const std::string name = "Trap" + std::to_string(trapCount++);
        SceneObject* t = World::Get().CreateTemplate(name);
        t->AddComponent<NetIdentity>();
        t->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
        auto* body = t->AddComponent<Rigidbody>();
        body->SetUseGravity(false);
        body->SetFreezeRotation(true, true, true);
        auto* trap = t->AddComponent<TrapEntity>();
        trap->moveSpeed = 10;
        trap->hitEffectTemplate = spark;
        for (Vector3 p : waypoints) {
            SceneObject* w = SceneObject::Create(name + "Waypoint");
            w->GetTransform().SetPosition(p);
            // The waypoints are live scene objects, set on the template before it is cloned, so
            // that the clone has its route from the moment it spawns.
            trap->moveWaypoints.emplace_back(&w->GetTransform());
        }
        trap->moveWaypoints.emplace_back();  // an unset entry is skipped
        host->RegisterTemplate(TemplateRef<SceneObject>(t, name));
        SceneObject* clone = World::Get().Clone(*t, at, Quaternion::Identity());
        // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a
        // function returning void.
        EXPECT_TRUE(host->Spawn(clone));
        Physics::SyncTransforms();
        return clone->GetComponent<TrapEntity>();
    }
    // The effect reference must be filled in before a test calls SpawnTrap, which copies it into
    // the trap's template.
    void SetUp() override {
        WorldFixture::SetUp();
        SceneObject* effect = World::Get().CreateTemplate("Spark");
        effect->AddComponent<EffectEntity>()->lifeTime = 0.1f;
        spark = TemplateRef<EffectEntity>(effect->GetComponent<EffectEntity>(), "Spark");
        StartHost();
    }
    int trapCount = 0;
    TemplateRef<EffectEntity> spark;
};

TEST_F(TrapTest, HurtsEachCharacterOncePerIntervalFromItsFirstContact) {
    SpawnTrap({10, 0, 0}, {});
    CharacterEntity* first = SpawnCharacter({-20, 0, 10});
    CharacterEntity* second = SpawnCharacter({-20, 0, -10});
    std::vector<double> firstHits, secondHits;
    int32_t firstHp = 100, secondHp = 100;
    bool sawEffect = false;
    const double start = Time::UnscaledTime();
    first->GetTransform().SetPosition({10, 0, 0.5f});
    Physics::SyncTransforms();
    // 4.9 s in the trap for the first, from 1 s on for the second.
    while (Time::UnscaledTime() - start < 4.9) {
        // The position check makes this move happen once: the character waits at x = -20 and is at
        // x = 10 afterwards.
        if (Time::UnscaledTime() - start >= 1.0 && second->GetTransform().Position().x < 0) {
            second->GetTransform().SetPosition({10, 0, -0.5f});
            Physics::SyncTransforms();
        }
        Frames(1);
        if (first->Hp() != firstHp) firstHits.push_back(Time::UnscaledTime() - start), firstHp = first->Hp();
        if (second->Hp() != secondHp)
            secondHits.push_back(Time::UnscaledTime() - start), secondHp = second->Hp();
        sawEffect = sawEffect || !Live<EffectEntity>().empty();
    }
    EXPECT_EQ(first->Hp(), 85) << "hits at 0, 2 and 4 s";
    EXPECT_EQ(second->Hp(), 90) << "its own clock: hits at 1 and 3 s";
    ASSERT_EQ(firstHits.size(), 3u);
    ASSERT_EQ(secondHits.size(), 2u);
    EXPECT_NEAR(firstHits[1] - firstHits[0], 2.0, 0.05);
    EXPECT_NEAR(firstHits[2] - firstHits[0], 4.0, 0.05);
    EXPECT_NEAR(secondHits[1] - secondHits[0], 2.0, 0.05);
    // Measured from the start of the test rather than from another hit, so it also includes the
    // delay of the move and gets a wider tolerance.
    EXPECT_NEAR(secondHits[0], 1.0, 0.1);
    EXPECT_TRUE(sawEffect) << "clients play the trap's hit effect";
}

TEST_F(TrapTest, ADeadCharacterInsideStaysAtZeroWithoutASecondDeath) {
    SpawnTrap({10, 0, 0}, {});
    CharacterEntity* victim = SpawnCharacter({-20, 0, 0});
    // Less than one hit's damage of 5, so the first contact kills and the result must stop at 0
    // instead of going to -2.
    victim->SetHp(3);
    MoveTo(*victim, {10, 0, 0});
    ASSERT_EQ(victim->Hp(), 0);
    ASSERT_TRUE(victim->LifeState().isDead);
    const float deathTime = victim->LifeState().deathTime;
    Frames(130);  // two more intervals
    EXPECT_EQ(victim->Hp(), 0);
    EXPECT_EQ(victim->LifeState().deathTime, deathTime) << "the death bookkeeping ran once";
}

TEST_F(TrapTest, PatrolsThereAndBackTurningAtEachEndOneFrameLater) {
    TrapEntity* trap = SpawnTrap({0, 0, 0}, {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}});
    ASSERT_EQ(trap->MoveWaypoints.size(), 3u);
    // Both lists start with the state before any frame and grow together when either value
    // changes, so entry i of one belongs to entry i of the other.
    std::vector<int32_t> targets{trap->currentWaypoint};
    std::vector<bool> reversing{trap->isReversing};
    float facingWhileOutbound = 0;
    for (int frame = 0; frame < 700 && targets.size() < 8; ++frame) {
        Frames(1);
        if (trap->currentWaypoint != targets.back() || trap->isReversing != reversing.back()) {
            targets.push_back(trap->currentWaypoint);
            reversing.push_back(trap->isReversing);
        }
        const float x = trap->GetTransform().Position().x;
        EXPECT_GT(x, -0.2f);
        EXPECT_LT(x, 4.2f);
        // Overwritten on every frame of the outbound leg to the last waypoint, so the value kept
        // is from the end of that leg, when the turn has had time to finish.
        if (targets.back() == 2 && !reversing.back()) facingWhileOutbound = trap->GetTransform().Forward().x;
    }
    // At an end the direction flips first while the target stays, giving 2 forward then 2
    // reversing, and only the next change moves the target to 1. The same happens at 0.
    EXPECT_EQ(targets, (std::vector<int32_t>{0, 1, 2, 2, 1, 0, 0, 1}));
    EXPECT_EQ(reversing, (std::vector<bool>{false, false, false, true, true, true, false, false}));
    EXPECT_GT(facingWhileOutbound, 0.9f) << "it turns to face where it goes";
}

TEST_F(TrapTest, WithFewerThanTwoWaypointsATrapStaysButStillHurts) {
    for (const std::vector<Vector3>& waypoints :
         {std::vector<Vector3>{}, std::vector<Vector3>{{10, 0, 30}}}) {
        SCOPED_TRACE(waypoints.size());
        // Both traps stay in one world, so the second stands 15 units from the first, and also 15
        // from its only waypoint, where any movement would show.
        const Vector3 at{10, 0, waypoints.empty() ? 0.0f : 15.0f};
        TrapEntity* trap = SpawnTrap(at, waypoints);
        CharacterEntity* c = SpawnCharacter({-20, 0, at.z});
        MoveTo(*c, at);
        Frames(50);
        EXPECT_EQ(trap->GetTransform().Position(), at);
        EXPECT_EQ(c->Hp(), 95);
    }
}

}  // namespace
}  // namespace arena::testing
