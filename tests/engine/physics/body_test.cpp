/*
 * Checks how rigid bodies and colliders act in the simulation: falling and resting, forces,
 * switches at run time, sleep, fast projectiles, cloning and loading from JSON. The tests build
 * objects in the fixture's world, advance it with Step, then read positions, velocities and the
 * touches a recorder has collected. A step is 0.02 s, so Step(50) is one second, and the expected
 * numbers rest on that. Gravity is on unless a test sets it to zero. A recorder's callback runs
 * during the step and may destroy its own object there.
 */
#include <cmath>
#include <functional>

#include "engine/reflect/json_record.h"
#include "tests/engine/physics/physics_fixture.h"

namespace arena::testing {
namespace {

class BodyTest : public PhysicsTest {};

struct RestCase {
    const char* shape;
    float restHeight;  ///< of the object's origin
};

class RestTest : public PhysicsTest, public ::testing::WithParamInterface<RestCase> {};

TEST_P(RestTest, FallsLandsAndRestsWithPositiveVerticalImpulse) {
    Floor();
    SceneObject* o = SceneObject::Create("Body");
    o->GetTransform().SetPosition({0, 5, 0});
    std::string shape = GetParam().shape;
    if (shape == "sphere") o->AddComponent<SphereCollider>()->SetRadius(0.5f);
    if (shape == "box") o->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
    if (shape == "capsule") {
        auto* c = o->AddComponent<CapsuleCollider>();
        c->SetCenter({0, 1, 0});  // origin at the feet
    }
    auto* body = o->AddComponent<Rigidbody>();
    body->SetMass(2);
    // Locked so that a landing box or capsule cannot tip over and rest at another height.
    body->SetFreezeRotation(true, true, true);
    PhysicsRecorder& rec = Rec(o);
    PhysicsRecorder& floorRec = Rec(world().FindObject("Floor"));

    // 0.6 s of fall covers about 1.8 m of the 4.5 or 5 to the floor, so the body is still in the
    // air.
    Step(30);
    EXPECT_LT(Pos(o).y, 5.0f) << "it falls";
    EXPECT_LT(body->Velocity().y, -1.0f);
    Step(120);

    EXPECT_NEAR(Pos(o).y, GetParam().restHeight, 0.03f);
    EXPECT_NEAR(body->Velocity().Magnitude(), 0, 0.05f);
    ASSERT_GE(rec.log.size(), 2u);
    EXPECT_EQ(rec.log[0].what, "ContactEnter");
    EXPECT_EQ(rec.log[0].other, "Floor");
    // One enter and no exit: the body does not bounce off again before it settles.
    EXPECT_EQ(rec.Count("ContactEnter"), 1);
    EXPECT_EQ(rec.Count("ContactExit"), 0);
    // Resting: every step's impulse carries the weight of one step, m g dt = 2 * 9.81 * 0.02.
    const auto& last = rec.log.back();
    EXPECT_EQ(last.what, "ContactStay");
    EXPECT_NEAR(last.impulse.y, 2 * 9.81f * 0.02f, 0.05f);
    EXPECT_GT(last.pointCount, 0);
    EXPECT_GT(last.contact.Normal().y, 0.9f) << "normals point towards the receiving body";
    EXPECT_EQ(last.contact.rigidbody, nullptr) << "the floor is static";
    // The floor sees the same contact from its side.
    ASSERT_FALSE(floorRec.log.empty());
    EXPECT_EQ(floorRec.log[0].what, "ContactEnter");
    EXPECT_LT(floorRec.log.back().impulse.y, 0);
    EXPECT_EQ(floorRec.log.back().contact.rigidbody, body);
}

TEST_P(RestTest, StayIsRaisedEveryFixedStepWhileTouching) {
    Floor();
    SceneObject* o = SceneObject::Create("Body");
    o->GetTransform().SetPosition({0, GetParam().restHeight, 0});
    o->AddComponent<SphereCollider>();
    o->AddComponent<Rigidbody>();
    PhysicsRecorder& rec = Rec(o);
    // Two steps use up the enter; from then on 25 steps have to give 25 entries, all of them
    // stays.
    Step(2);
    rec.log.clear();
    Step(25);
    EXPECT_EQ(rec.Count("ContactStay"), 25);
    EXPECT_EQ(rec.log.size(), 25u);
}

// The shape doubles as the test's name, so it has to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Shapes, RestTest,
                         ::testing::Values(RestCase{"sphere", 0.5f}, RestCase{"box", 0.5f},
                                           RestCase{"capsule", 0.0f}),
                         [](const auto& info) { return std::string(info.param.shape); });

TEST_F(BodyTest, GravityIsTheDefaultAndDrivesJumpHeight) {
    EXPECT_EQ(Physics::Gravity(), (Vector3{0, -9.81f, 0}));
    SceneObject* o = Ball("Jumper", {0, 0, 0});
    Body(o).SetContinuousCollision(false);
    // A jump of height 2 needs sqrt(2 * 2 * 9.81) = 6.264 upwards.
    float jump = std::sqrt(2 * 2.0f * -Physics::Gravity().y);
    EXPECT_NEAR(jump, 6.264f, 0.001f);
    Body(o).SetVelocity({0, jump, 0});
    float top = 0;
    // The top comes after 6.264 / 9.81 = 0.64 s, about 32 steps, so 80 steps see the rise and the
    // fall. The 0.08 of tolerance covers the error of stepping at 0.02 s: half a step's travel at
    // the start is 6.264 * 0.01 = 0.063.
    for (int i = 0; i < 80; ++i) {
        Step();
        top = std::max(top, Pos(o).y);
    }
    EXPECT_NEAR(top, 2.0f, 0.08f);
}

TEST_F(BodyTest, SetGravityTakesEffectAtOnce) {
    SceneObject* o = Ball("Ball", {0, 0, 0});
    Physics::SetGravity({0, 0, 0});
    Step(10);
    EXPECT_NEAR(Pos(o).y, 0, 1e-4f);
    Physics::SetGravity({2, 0, 0});
    EXPECT_EQ(Physics::Gravity(), (Vector3{2, 0, 0}));
    Step(50);
    // One second at 2 units per second squared gives a speed of 2 and about 1 unit of travel.
    EXPECT_NEAR(Body(o).Velocity().x, 2.0f, 0.05f);
    EXPECT_GT(Pos(o).x, 0.5f);
}

TEST_F(BodyTest, VelocityChangeIgnoresMassAndImpulseDoesNot) {
    Physics::SetGravity({});
    SceneObject* light = Ball("Light", {0, 0, 0}, 0.5f, 1);
    SceneObject* heavy = Ball("Heavy", {0, 0, 10}, 0.5f, 50);
    Body(light).AddVelocityChange({3, 0, 0});
    Body(heavy).AddVelocityChange({3, 0, 0});
    EXPECT_EQ(Body(light).Velocity(), (Vector3{3, 0, 0}));
    EXPECT_EQ(Body(heavy).Velocity(), (Vector3{3, 0, 0}));
    Step(50);
    EXPECT_NEAR(Pos(light).x, 3.0f, 0.01f);
    EXPECT_NEAR(Pos(heavy).x, 3.0f, 0.01f);

    Body(light).AddImpulse({0, 0, 10});
    Body(heavy).AddImpulse({0, 0, 10});
    // An impulse is divided by the mass: 10 / 1 = 10 and 10 / 50 = 0.2.
    EXPECT_NEAR(Body(light).Velocity().z, 10, 1e-4f);
    EXPECT_NEAR(Body(heavy).Velocity().z, 0.2f, 1e-4f);
}

TEST_F(BodyTest, GravitySwitchTakesEffectAtRunTime) {
    SceneObject* o = Ball("Ball", {0, 10, 0});
    Body(o).SetUseGravity(false);
    Step(25);
    EXPECT_NEAR(Pos(o).y, 10, 1e-4f);
    EXPECT_EQ(Body(o).Velocity(), Vector3::Zero());
    Body(o).SetUseGravity(true);
    Step(25);
    // Half a second of fall from rest: 0.5 * 9.81 * 0.25 = 1.23 down, so about 8.77. Time spent
    // without gravity must not have built up speed.
    EXPECT_NEAR(Pos(o).y, 10 - 0.5f * 9.81f * 0.5f * 0.5f, 0.05f);
    Body(o).SetUseGravity(false);
    float vy = Body(o).Velocity().y;
    Step(5);
    EXPECT_NEAR(Body(o).Velocity().y, vy, 1e-4f) << "without gravity it keeps its speed";
}

TEST_F(BodyTest, KinematicSwitchTakesEffectAtRunTime) {
    Floor();
    SceneObject* o = Ball("Ball", {0, 10, 0});
    Rigidbody& body = Body(o);
    body.SetIsKinematic(true);
    Step(25);
    EXPECT_NEAR(Pos(o).y, 10, 1e-4f) << "kinematic bodies are not simulated";
    // Game code moves a kinematic body (a carried character), even across the map.
    o->GetTransform().SetPosition({30, 20, 0});
    Step();
    o->GetTransform().SetPosition({5, 12, 0});
    Step();
    EXPECT_EQ(Pos(o), (Vector3{5, 12, 0}));
    // The drop: gravity on, kinematic off; it falls from where it was carried, without the
    // speed of the carrying moves.
    body.SetIsKinematic(false);
    // The last carrying move covered about 26 units in one step, which as a speed would be some
    // 1300 units per second; none of it may be left when the body turns dynamic.
    EXPECT_EQ(body.Velocity(), Vector3::Zero());
    Step(150);
    EXPECT_NEAR(Pos(o).x, 5, 0.01f);
    EXPECT_NEAR(Pos(o).y, 0.5f, 0.03f);
    // The first entry of all: neither hanging in the air nor being carried produced a touch.
    EXPECT_EQ(Rec(o).log.front().what, "ContactEnter");
}

TEST_F(BodyTest, KinematicBodyPushesDynamicBodies) {
    Physics::SetGravity({});
    SceneObject* pusher = Box("Pusher", {-2, 0, 0}, {1, 1, 1});
    pusher->AddComponent<Rigidbody>()->SetIsKinematic(true);
    SceneObject* ball = Ball("Ball", {0, 0, 0});
    for (int i = 0; i < 50; ++i) {
        // 0.05 per step is 2.5 units per second. The pusher's front face travels from -1.5 to 1,
        // well past the ball's near side at -0.5.
        pusher->GetTransform().Translate({0.05f, 0, 0});
        Step();
    }
    EXPECT_GT(Pos(ball).x, 0.4f);
    EXPECT_GT(Rec(ball).Count("ContactEnter"), 0);
}

TEST_F(BodyTest, TeleportedBodyStaysWhereGameCodePutsIt) {
    Floor();
    SceneObject* o = Ball("Ball", {0, 0.5f, 0});
    Step(10);
    o->GetTransform().SetPosition({10, 3, -4});
    Step();
    EXPECT_NEAR(Pos(o).x, 10, 1e-3f);
    EXPECT_NEAR(Pos(o).z, -4, 1e-3f);
    // One step of gravity from rest drops it by 9.81 * 0.02 * 0.02 = 0.004, so it must be just
    // under 3.
    EXPECT_GT(Pos(o).y, 2.9f);
    EXPECT_LT(Pos(o).y, 3.0f) << "and falls from there";
}

// A body put away asleep (an idle pooled object): it leaves the touches of where it was, stays
// where it was put, and the move of its next use wakes it.
TEST_F(BodyTest, SleepingBodyLeavesItsTouchesStaysAndWakesWhenMoved) {
    // The wall's face is at x = 0.5 and the pellet reaches from 0.4 to 0.8, so they overlap from
    // the start.
    Box("Wall", {0, 0, 0}, {1, 4, 4});
    SceneObject* p = Ball("Pellet", {0.6f, 0, 0}, 0.2f);
    p->GetComponent<SphereCollider>()->SetIsTrigger(true);
    Step(2);
    ASSERT_EQ(Rec(p).Count("TriggerEnter"), 1);

    p->GetTransform().SetPosition({500, -500, 0});
    Body(p).SetVelocity({});
    Body(p).Sleep();
    EXPECT_FALSE(Body(p).IsSleeping()) << "only after the next step";
    Rec(p).log.clear();
    // This one step puts the body to sleep and reports the exit from the place it left.
    Step();
    EXPECT_TRUE(Body(p).IsSleeping());
    EXPECT_EQ(Rec(p).Names(), (std::vector<std::string>{"TriggerExit Wall"}));
    const Vector3 asleep = Pos(p);
    Step(20);
    EXPECT_EQ(Pos(p), asleep) << "gravity does not move it";
    Body(p).SetVelocity({});  // what an idle object's own step does: no change, no wake
    Step();
    EXPECT_TRUE(Body(p).IsSleeping());
    EXPECT_EQ(Rec(p).log.size(), 1u);

    p->GetTransform().SetPosition({0.6f, 0, 0});
    // Moving the transform is enough to wake it, with no call to WakeUp, and the touch begins
    // anew.
    Step();
    EXPECT_FALSE(Body(p).IsSleeping());
    EXPECT_EQ(Rec(p).Names(), (std::vector<std::string>{"TriggerExit Wall", "TriggerEnter Wall"}));
    EXPECT_LT(Pos(p).y, 0) << "it falls again";
}

TEST_F(BodyTest, SleepingBodyWakesWhenPushedOrRunInto) {
    Physics::SetGravity({});
    struct Case {
        const char* name;
        std::function<void(SceneObject* ball, SceneObject* pusher)> wake;
        bool pushing = false;  ///< the pusher keeps moving into it
    };
    const Case cases[] = {
        {"velocity",
         [](SceneObject* ball, SceneObject*) {
             // A velocity that differs from the present one wakes the body by itself; the zero set
             // in the test above did not.
             Body(ball).SetVelocity({2, 0, 0});
         }},
        {"force",
         [](SceneObject* ball, SceneObject*) {
             Body(ball).AddForce({200, 0, 0});
         }},
        {"woken",
         [](SceneObject* ball, SceneObject*) {
             Body(ball).WakeUp();
             Body(ball).SetVelocity({2, 0, 0});
         }},
        {"kinematic body running into it",
         [](SceneObject*, SceneObject* pusher) {
             // The front face lands at -0.4, 0.1 inside the ball's near side, and the loop then
             // moves it on.
             pusher->GetTransform().SetPosition({-0.9f, 0, 0});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts afresh, so no body or touch carries over from the one before; gravity
        // is set again after it.
        ResetEngine();
        Physics::SetGravity({});
        SceneObject* pusher = Box("Pusher", {-3, 0, 0}, {1, 1, 1});
        pusher->AddComponent<Rigidbody>()->SetIsKinematic(true);
        SceneObject* ball = Ball("Ball", {0, 0, 0});
        Body(ball).Sleep();
        Step(3);
        ASSERT_TRUE(Body(ball).IsSleeping());
        c.wake(ball, pusher);
        for (int i = 0; i < 10; ++i) {
            if (c.pushing) pusher->GetTransform().Translate({0.05f, 0, 0});
            Step();
        }
        EXPECT_FALSE(Body(ball).IsSleeping());
        EXPECT_GT(Pos(ball).x, 0.1f) << "it moves";
    }
}

TEST_F(BodyTest, FrozenRotationKeepsTheBodyUpright) {
    Floor();
    SceneObject* free = SceneObject::Create("Free");
    free->GetTransform().SetPosition({0, 3, 0});
    free->GetTransform().SetEulerAngles({0, 0, 30});
    free->AddComponent<BoxCollider>();
    free->AddComponent<Rigidbody>();
    SceneObject* frozen = SceneObject::Create("Frozen");
    frozen->GetTransform().SetPosition({5, 3, 0});
    frozen->GetTransform().SetEulerAngles({0, 0, 30});
    frozen->AddComponent<BoxCollider>();
    frozen->AddComponent<Rigidbody>()->SetFreezeRotation(true, true, true);
    Step(100);
    // The edge the free box lands on turns it towards one of its faces, far more than the 5
    // degrees asked; the frozen box keeps its 30.
    EXPECT_GT(Quaternion::Angle(free->GetTransform().Rotation(), Quaternion::Euler(0, 0, 30)), 5.0f)
        << "a tilted box lands on a face";
    EXPECT_LT(Quaternion::Angle(frozen->GetTransform().Rotation(), Quaternion::Euler(0, 0, 30)), 0.01f);
}

TEST_F(BodyTest, AngularVelocityTurnsTheObject) {
    Physics::SetGravity({});
    SceneObject* o = Ball("Spinner", {0, 0, 0});
    // Drag would eat into the quarter turn: pi radians per second for 0.5 s is pi / 2, or 90
    // degrees.
    Body(o).SetAngularDrag(0);
    Body(o).SetAngularVelocity({0, 3.14159265f, 0});
    Step(25);  // half a second: a quarter turn
    EXPECT_NEAR(Quaternion::Angle(o->GetTransform().Rotation(), Quaternion::Identity()), 90, 0.5f);
}

TEST_F(BodyTest, DragSlowsTheBody) {
    Physics::SetGravity({});
    SceneObject* o = Ball("Ball", {0, 0, 0});
    Body(o).SetDrag(1);
    Body(o).SetVelocity({10, 0, 0});
    Step(50);
    // Drag 1 for one second leaves a fraction 1/e of the speed, about 3.68. Taking off 2 percent
    // in each of 50 steps gives 3.64, inside the tolerance.
    EXPECT_NEAR(Body(o).Velocity().x, 10 * std::exp(-1.0f), 0.1f);
}

TEST_F(BodyTest, FastProjectileStopsAtThinWall) {
    Physics::SetGravity({});
    Box("Wall", {5, 0, 0}, {0.2f, 4, 4});
    SceneObject* p = Ball("Bullet", {0, 0, 0}, 0.1f, 0.05f);
    Body(p).SetVelocity({60, 0, 0});  // 1.2 units per step against 0.2 of wall
    Step(30);
    // The wall reaches from 4.9 to 5.1, so the bullet has to be held on its near side.
    EXPECT_LT(Pos(p).x, 5.0f);
    EXPECT_GE(Rec(p).Count("ContactEnter"), 1);
    EXPECT_EQ(Rec(p).log.front().other, "Wall");
}

TEST_F(BodyTest, FastTriggerProjectileHitsThinWall) {
    Physics::SetGravity({});
    Box("Wall", {5, 0, 0}, {0.2f, 4, 4});
    SceneObject* p = Ball("Bullet", {0, 0, 0}, 0.1f, 0.05f);
    p->GetComponent<SphereCollider>()->SetIsTrigger(true);
    // Like a weapon's damage entity: its velocity is set every step and it dies on impact.
    std::vector<std::string> hits;
    float hitX = 0;
    // Runs inside the step for each recorded event and destroys the bullet there, so no second
    // event may follow.
    Rec(p).then = [&](const PhysicsRecorder::Entry& e, Collider&) {
        hits.push_back(e.what + " " + e.other);
        hitX = Pos(p).x;
        Destroy(p);
    };
    // The Ref turns null once the bullet is destroyed. The loop tests it first, as p must not be
    // used after that.
    Ref<SceneObject> bullet = p;
    for (int i = 0; i < 30 && bullet; ++i) {
        Body(p).SetVelocity({60, 0, 0});
        Step();
    }
    EXPECT_FALSE(bullet);
    ASSERT_EQ(hits, (std::vector<std::string>{"TriggerEnter Wall"}));
    EXPECT_GT(hitX, 4.5f);
    EXPECT_LT(hitX, 5.2f) << "it stopped at the wall, not behind it";
}

TEST_F(BodyTest, FastTriggerProjectileHitsThinWallWhereverItsStepsFall) {
    Physics::SetGravity({});
    std::vector<Ref<SceneObject>> bullets;
    std::vector<float> hitX;
    // The starts spread over one step of 1.2 units, so the steps end at different places around
    // the wall. From 0.13 one ends inside it, at 4.93; from 0.6 they end at 4.2 and 5.4 and jump
    // it.
    const float starts[] = {0, 0.13f, 0.37f, 0.6f, 0.79f, 0.8f, 0.85f, 1.1f, 1.19f};
    for (size_t i = 0; i < std::size(starts); ++i) {
        const float z = 10.0f * static_cast<float>(i);
        Box("Wall", {5, 0, z}, {0.2f, 4, 4});
        SceneObject* p = Ball("Bullet", {starts[i], 0, z}, 0.1f, 0.05f);
        p->GetComponent<SphereCollider>()->SetIsTrigger(true);
        Body(p).SetVelocity({60, 0, 0});
        // p is captured by value because it belongs to this round of the loop, while the callback
        // runs later, in Step.
        Rec(p).then = [&hitX, p](const PhysicsRecorder::Entry& e, Collider&) {
            if (e.what == "TriggerEnter") hitX.push_back(Pos(p).x);
            Destroy(p);
        };
        bullets.push_back(p);
    }
    // 10 steps cover 12 units, enough for each bullet to reach its wall.
    Step(10);
    ASSERT_EQ(hitX.size(), std::size(starts));
    for (float x : hitX) {
        // 4.8 is where the bullet's front meets the near face: 4.9 less the radius.
        EXPECT_GT(x, 4.8f);
        EXPECT_LT(x, 5.1f);
    }
    for (const auto& b : bullets) EXPECT_FALSE(b);
}

TEST_F(BodyTest, FastTriggerHitsAWallThatMoves) {
    Physics::SetGravity({});
    // A wall moved every step stays in the moving part of the broadphase, with the projectiles.
    SceneObject* wall = Box("Wall", {5, 0, 0}, {0.2f, 4, 4});
    wall->AddComponent<Rigidbody>()->SetIsKinematic(true);
    // Its steps end at 4.2 and 5.4: only the sweep can see the wall between.
    SceneObject* p = Ball("Bullet", {0.6f, 0, 0}, 0.1f, 0.05f);
    p->GetComponent<SphereCollider>()->SetIsTrigger(true);
    float hitX = 0;
    int hits = 0;
    Rec(p).then = [&](const PhysicsRecorder::Entry& e, Collider&) {
        // Only enters count; the loop ends at the first one, with the bullet still alive.
        if (e.what != "TriggerEnter") return;
        ++hits;
        hitX = Pos(p).x;
    };
    for (int i = 0; i < 10 && hits == 0; ++i) {
        Body(p).SetVelocity({60, 0, 0});
        // Switching between 0 and 0.01 keeps the wall moving from step to step without taking it
        // out of the path.
        wall->GetTransform().SetPosition({5, 0, 0.01f * static_cast<float>(i % 2)});
        Step();
    }
    EXPECT_EQ(hits, 1);
    EXPECT_GT(hitX, 4.5f);
    EXPECT_LT(hitX, 5.2f) << "it stopped at the wall, not behind it";
}

TEST_F(BodyTest, FastTriggerHitsAWideMovingWallAnywhereAlongIt) {
    // The moving objects near a path are found by their lower x: a wide one reaches far past it.
    for (float x : {-19.0f, 0.0f, 19.0f}) {
        SCOPED_TRACE(x);
        ResetEngine();
        Physics::SetGravity({});
        SceneObject* wall = Box("Wall", {0, 0, 5}, {40, 4, 0.2f});
        wall->AddComponent<Rigidbody>()->SetIsKinematic(true);
        std::vector<SceneObject*> others;
        for (int i = 0; i < 6; ++i) {
            // Six more moving bodies, spread over x from -25 to 25 and off the path at z = -10, so
            // that the wall is not the only one to be looked through.
            others.push_back(Box("Other", {-25.0f + 10.0f * static_cast<float>(i), 0, -10}, {1, 1, 1}));
            others.back()->AddComponent<Rigidbody>()->SetIsKinematic(true);
        }
        // Starting at 0.6, the steps end at z 4.2 and 5.4, either side of the wall.
        SceneObject* p = Ball("Bullet", {x, 0, 0.6f}, 0.1f, 0.05f);
        p->GetComponent<SphereCollider>()->SetIsTrigger(true);
        float hitZ = 0;
        int hits = 0;
        Rec(p).then = [&](const PhysicsRecorder::Entry& e, Collider&) {
            if (e.what != "TriggerEnter") return;
            ++hits;
            hitZ = Pos(p).z;
        };
        for (int i = 0; i < 10 && hits == 0; ++i) {
            Body(p).SetVelocity({0, 0, 60});
            const float jitter = 0.01f * static_cast<float>(i % 2);
            wall->GetTransform().SetPosition({jitter, 0, 5});
            // Up and down by 0.005 in turn, so they move without drifting away.
            for (SceneObject* o : others) o->GetTransform().Translate({0, jitter - 0.005f, 0});
            Step();
        }
        EXPECT_EQ(hits, 1);
        EXPECT_GT(hitZ, 4.5f);
        EXPECT_LT(hitZ, 5.2f) << "it stopped at the wall, not behind it";
    }
}

TEST_F(BodyTest, FastTriggerThatIsNotStoppedFliesOnThroughWhatItHit) {
    Physics::SetGravity({});
    // A damage entity touching a dead character: the hit is reported and ignored.
    SceneObject* dead = Character("Dead", {5, -1, 0});
    Body(dead).SetIsKinematic(true);
    SceneObject* p = Ball("Bullet", {0, 0, 0}, 0.1f, 0.05f);
    p->GetComponent<SphereCollider>()->SetIsTrigger(true);
    Body(p).SetVelocity({60, 0, 0});
    // 20 steps at 1.2 units go 24 units. Nothing in this test stops the bullet, and the hit must
    // not be reported again in later steps nor hold it back.
    Step(20);
    EXPECT_GT(Pos(p).x, 15);
    EXPECT_EQ(Rec(p).Count("TriggerEnter"), 1);
    EXPECT_EQ(Rec(p).Count("TriggerExit"), 1);
    EXPECT_EQ(Rec(p).log.front().other, "Dead");
}

TEST_F(BodyTest, WithoutContinuousCollisionTheProjectileTunnels) {
    Physics::SetGravity({});
    Box("Wall", {5.5f, 0, 0}, {0.2f, 4, 4});
    SceneObject* p = Ball("Bullet", {0, 0, 0}, 0.1f, 0.05f);
    Body(p).SetContinuousCollision(false);
    // Steps end at 4.8 and 6.0 while the wall reaches from 5.4 to 5.6: with a radius of 0.1 the
    // bullet overlaps it at neither.
    Body(p).SetVelocity({60, 0, 0});
    Step(30);
    EXPECT_GT(Pos(p).x, 6.0f) << "the case continuous collision exists for";
}

TEST_F(BodyTest, CloneOfTemplateBehavesLikeTheOriginal) {
    Floor();
    SceneObject* tpl = world().CreateTemplate("Character");
    auto* capsule = tpl->AddComponent<CapsuleCollider>();
    capsule->SetCenter({0, 1, 0});
    auto* body = tpl->AddComponent<Rigidbody>();
    body->SetMass(3);
    body->SetFreezeRotation(true, true, true);
    tpl->AddComponent<PhysicsRecorder>();
    // Steps run before there is a clone, so a template that was simulated would show up here.
    Step(5);
    EXPECT_FALSE(body->IsInPhysicsWorld()) << "templates are never simulated";
    EXPECT_FALSE(capsule->IsInPhysicsWorld());

    SceneObject* original = Character("Original", {0, 4, 0});
    Body(original).SetMass(3);
    SceneObject* a = world().Clone(*tpl, {5, 4, 0}, Quaternion::Identity());
    SceneObject* b = world().Clone(*tpl, {-5, 4, 0}, Quaternion::Identity());
    EXPECT_EQ(Body(a).Mass(), 3);
    EXPECT_TRUE(Body(a).FreezeRotationY());
    EXPECT_TRUE(a->GetComponent<CapsuleCollider>()->IsInPhysicsWorld());
    // The clone's collider belongs to the clone's own body, not the template's.
    EXPECT_EQ(a->GetComponent<CapsuleCollider>()->AttachedRigidbody(), &Body(a));
    Step(100);
    for (SceneObject* o : {original, a, b}) {
        SCOPED_TRACE(o->Name());
        EXPECT_NEAR(Pos(o).y, 0, 0.03f);
        // Clones and the separately built original must come to rest at the same height, far
        // closer than the floor tolerance.
        EXPECT_NEAR(Pos(o).y, Pos(original).y, 1e-4f);
        ASSERT_FALSE(Rec(o).log.empty());
        EXPECT_EQ(Rec(o).log.front().what, "ContactEnter");
        EXPECT_NEAR(Rec(o).log.back().impulse.y, 3 * 9.81f * 0.02f, 0.05f);
    }
    EXPECT_NEAR(Pos(a).x, 5, 1e-3f);
}

TEST_F(BodyTest, ComponentsLoadFromAssetJson) {
    SceneObject* tpl = world().CreateTemplate("Loaded");
    auto* box = tpl->AddComponent<BoxCollider>();
    auto* sphere = tpl->AddComponent<SphereCollider>();
    auto* capsule = tpl->AddComponent<CapsuleCollider>();
    auto* body = tpl->AddComponent<Rigidbody>();
    // One context gathers the errors of all four reads, so a single Ok check at the end covers
    // them.
    ReadContext ctx;
    EXPECT_TRUE(ReadFields(BoxCollider::StaticType(), box,
                           Json::parse(R"({"isTrigger": true, "center": [0, 1, 0], "size": [2, 3, 4]})"),
                           ctx));
    EXPECT_TRUE(ReadFields(SphereCollider::StaticType(), sphere, Json::parse(R"({"radius": 0.25})"), ctx));
    EXPECT_TRUE(ReadFields(CapsuleCollider::StaticType(), capsule,
                           Json::parse(R"({"radius": 0.4, "height": 1.8, "direction": 2})"), ctx));
    EXPECT_TRUE(ReadFields(Rigidbody::StaticType(), body, Json::parse(R"({
        "mass": 70, "drag": 0.5, "useGravity": false, "isKinematic": true,
        "freezeRotationX": true, "freezeRotationY": true, "freezeRotationZ": true,
        "continuousCollision": false})"),
                           ctx));
    EXPECT_TRUE(ctx.Ok()) << (ctx.errors.empty() ? "" : ctx.errors[0]);
    EXPECT_TRUE(box->IsTrigger());
    EXPECT_EQ(box->Center(), (Vector3{0, 1, 0}));
    EXPECT_EQ(box->Size(), (Vector3{2, 3, 4}));
    EXPECT_EQ(sphere->Radius(), 0.25f);
    EXPECT_EQ(capsule->Height(), 1.8f);
    EXPECT_EQ(capsule->Direction(), 2);
    EXPECT_EQ(body->Mass(), 70);
    EXPECT_FALSE(body->UseGravity());
    EXPECT_TRUE(body->IsKinematic());
    EXPECT_TRUE(body->FreezeRotationZ());
    EXPECT_FALSE(body->ContinuousCollision());
    for (const char* name : {"Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider"})
        EXPECT_NE(TypeRegistry::Find(name), nullptr) << name;
    EXPECT_TRUE(TypeRegistry::Find("Collider")->IsAbstract());

    // A context of its own, as this read is meant to fail: a size needs three numbers.
    ReadContext bad;
    EXPECT_FALSE(ReadFields(BoxCollider::StaticType(), box, Json::parse(R"({"size": [1, 2]})"), bad));

    SceneObject* copy = world().Clone(*tpl, {0, 0, 0}, Quaternion::Identity());
    // The size is still the one read before, so the refused read did not change the template.
    EXPECT_EQ(copy->GetComponent<BoxCollider>()->Size(), (Vector3{2, 3, 4}));
    EXPECT_TRUE(copy->GetComponent<BoxCollider>()->IsTrigger());
    EXPECT_EQ(Body(copy).Mass(), 70);
    EXPECT_TRUE(Body(copy).IsKinematic());
}

TEST_F(BodyTest, CollidersOnChildrenMoveWithTheParentBody) {
    Floor();
    SceneObject* root = SceneObject::Create("Cart");
    root->GetTransform().SetPosition({0, 3, 0});
    root->AddComponent<Rigidbody>()->SetFreezeRotation(true, true, true);
    PhysicsRecorder& rootRec = Rec(root);
    SceneObject* wheel = SceneObject::Create("Wheel", &root->GetTransform());
    wheel->GetTransform().SetLocalPosition({0, -1, 0});
    // The wheel has no body of its own, so its collider belongs to the one on its parent.
    auto* sphere = wheel->AddComponent<SphereCollider>();
    PhysicsRecorder& wheelRec = Rec(wheel);
    EXPECT_EQ(sphere->AttachedRigidbody(), root->GetComponent<Rigidbody>());
    Step(100);
    // The wheel (radius 0.5, one below the root) rests on the floor.
    EXPECT_NEAR(Pos(root).y, 1.5f, 0.03f);
    EXPECT_NEAR(Pos(wheel).y, 0.5f, 0.03f);
    // The wheel's collider touches the floor: its object and the body's object both hear it.
    ASSERT_FALSE(wheelRec.log.empty());
    ASSERT_FALSE(rootRec.log.empty());
    EXPECT_EQ(wheelRec.Names().front(), "ContactEnter Floor");
    EXPECT_EQ(rootRec.Names().front(), "ContactEnter Floor");
    EXPECT_EQ(rootRec.log.front().contact.thisCollider, sphere);
    EXPECT_GT(rootRec.log.back().impulse.y, 0);
}

TEST_F(BodyTest, ColliderScaleFollowsTheTransform) {
    Floor();
    SceneObject* o = Ball("Big", {0, 5, 0});
    o->GetTransform().SetLocalScale({2, 2, 2});
    Step(100);
    // Scaled by 2, the radius of 0.5 becomes 1, and so does the resting height.
    EXPECT_NEAR(Pos(o).y, 1.0f, 0.03f);
}

TEST_F(BodyTest, RigidbodyAddedAfterTheColliderTakesItOver) {
    Floor();
    SceneObject* o = SceneObject::Create("Late");
    o->GetTransform().SetPosition({0, 3, 0});
    auto* sphere = o->AddComponent<SphereCollider>();
    EXPECT_EQ(sphere->AttachedRigidbody(), nullptr);
    Step(5);
    EXPECT_EQ(Pos(o).y, 3) << "static";
    auto* body = o->AddComponent<Rigidbody>();
    EXPECT_EQ(sphere->AttachedRigidbody(), body);
    Step(100);
    EXPECT_NEAR(Pos(o).y, 0.5f, 0.03f);
    body->SetEnabled(false);
    EXPECT_EQ(sphere->AttachedRigidbody(), nullptr) << "static again";
    // Put back in the air it has to stay there: the disabled body must no longer let it fall.
    o->GetTransform().SetPosition({0, 3, 0});
    Step(20);
    EXPECT_EQ(Pos(o).y, 3);
}

/// Disables its object's rigid body when created: between a collider and its body in an activation.
class BodyDisabler : public SceneComponent {
    ARENA_OBJECT(BodyDisabler, SceneComponent)
public:
    static void Describe(Fields<BodyDisabler>&) {}

protected:
    void OnCreate() override { GetComponent<Rigidbody>()->SetEnabled(false); }
};
ARENA_REGISTER(BodyDisabler)

TEST_F(BodyTest, ColliderWhoseBodyNeverComesIsStaticFromTheNextStep) {
    SceneObject* tpl = world().CreateTemplate("Post");
    // The order of these three sets the order of creation in the clone: the disabler has to run
    // after the collider and before the body it switches off.
    tpl->AddComponent<SphereCollider>()->SetRadius(0.5f);
    tpl->AddComponent<BodyDisabler>();
    tpl->AddComponent<Rigidbody>();
    SceneObject* post = world().Clone(*tpl, {0, 3, 0}, Quaternion::Identity());
    auto* sphere = post->GetComponent<SphereCollider>();
    Step(10);
    EXPECT_EQ(sphere->AttachedRigidbody(), nullptr);
    EXPECT_EQ(Pos(post).y, 3) << "static: nothing moves it";
    // The query shows that the collider did enter the world, as a static one, and was not left out
    // waiting for its body.
    EXPECT_EQ(Physics::OverlapSphere({0, 3, 0}, 0.1f), std::vector<Collider*>{sphere});
}

}  // namespace
}  // namespace arena::testing
