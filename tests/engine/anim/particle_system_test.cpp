/*
 * Checks how a ParticleSystem emits, moves and retires particles over simulated time. Most tests
 * take a silent system from Make, set its fields, call Play and advance it with Run in small fixed
 * steps, then count or inspect the live particles. The last test leaves starting and stepping to
 * the scene object and the frame loop.
 */
#include "engine/anim/particle_system.h"

#include <gtest/gtest.h>

#include "engine/app/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "tests/support/engine_test.h"

namespace arena::testing {
namespace {

class ParticleSystemTest : public EngineTest {
protected:
    /// A system that does not start by itself, so each test says when it plays.
    ParticleSystem* Make() {
        SceneObject* o = SceneObject::Create("fx");
        // The object is inactive while the component is added, so playOnAwake can be cleared
        // before activation would start the system. The fixed seed makes random directions repeat.
        o->SetActive(false);
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->playOnAwake = false;
        ps->randomSeed = 11;
        o->SetActive(true);
        return ps;
    }
    // The small margin absorbs float rounding: twenty additions of 0.05 may land just under 1.0
    // and would otherwise cause a twenty-first step.
    static void Run(ParticleSystem* ps, float seconds, float dt = 0.05f) {
        for (float t = 0; t < seconds - 1e-4f; t += dt) ps->Simulate(dt);
    }
};

TEST_F(ParticleSystemTest, NonLoopingSystemEndsAfterItsDurationPlusTheLifetime) {
    ParticleSystem* ps = Make();
    ps->looping = false;
    ps->duration = 1;
    ps->startLifetime = 0.5f;
    ps->emissionRate = 20;
    EXPECT_FALSE(ps->IsPlaying());
    ps->Play();
    Run(ps, 1.0f);
    EXPECT_FALSE(ps->IsEmitting()) << "emission ends with the duration";
    EXPECT_TRUE(ps->IsPlaying()) << "particles still alive";
    // At 20 a second, 20 were emitted, and a 0.5 s lifetime leaves the newest 10.
    EXPECT_EQ(ps->ParticleCount(), 10) << "the last half second's worth";
    Run(ps, 0.45f);
    EXPECT_TRUE(ps->IsPlaying());
    Run(ps, 0.1f);
    EXPECT_FALSE(ps->IsPlaying()) << "done after 1 s + 0.5 s";
    EXPECT_EQ(ps->ParticleCount(), 0);
}

TEST_F(ParticleSystemTest, LoopingSystemKeepsEmittingWithABurstEveryCycleUpToTheCap) {
    ParticleSystem* ps = Make();
    ps->duration = 0.5f;
    // The lifetime is shorter than the cycle, so bursts never overlap and the count is either 4 or
    // 0.
    ps->startLifetime = 0.3f;
    ps->emissionRate = 0;
    ps->burstCount = 4;
    ps->Play();
    // The first burst comes from Play itself, before any time passes.
    EXPECT_EQ(ps->ParticleCount(), 4);
    Run(ps, 0.4f);
    EXPECT_EQ(ps->ParticleCount(), 0) << "the first burst has died";
    Run(ps, 0.1f);
    EXPECT_EQ(ps->ParticleCount(), 4) << "the next cycle bursts again";
    ps->Simulate(3.0f);  // a long frame crosses six cycle ends; only the last burst is alive
    EXPECT_TRUE(ps->IsEmitting());
    EXPECT_EQ(ps->ParticleCount(), 4);

    ps->maxParticles = 6;
    ps->emissionRate = 1000;
    Run(ps, 0.2f);
    EXPECT_EQ(ps->ParticleCount(), 6) << "never more than the cap";
    ps->Stop();
    EXPECT_TRUE(ps->IsPlaying()) << "stopping lets the live ones run out";
    ps->Stop(true);
    EXPECT_FALSE(ps->IsPlaying());
}

TEST_F(ParticleSystemTest, ParticlesLeaveAlongTheForwardAxisAndFall) {
    ParticleSystem* ps = Make();
    ps->GetTransform().SetPositionAndRotation({1, 2, 3}, Quaternion::Euler(0, 90, 0));  // forward = +X
    ps->spreadAngle = 0;
    ps->startSpeed = 4;
    ps->startLifetime = 10;
    ps->startSize = 0.25f;
    ps->startColor = Color::Red();
    ps->gravity = 1;
    ps->emissionRate = 0;
    ps->burstCount = 1;
    ps->Play();
    // Fine steps keep the stepwise fall close to the exact one: the error is about half of 9.81 *
    // 0.5 * 0.01, or 0.025, within the 0.03 allowed.
    Run(ps, 0.5f, 0.01f);
    ASSERT_EQ(ps->ParticleCount(), 1);
    const Particle& p = ps->Particles()[0];
    EXPECT_NEAR(p.position.x, 1 + 4 * 0.5f, 1e-3f);
    EXPECT_NEAR(p.position.z, 3, 1e-3f);
    EXPECT_NEAR(p.position.y, 2 - 0.5f * 9.81f * 0.25f, 0.03f);
    EXPECT_NEAR(p.velocity.y, -9.81f * 0.5f, 1e-3f);
    EXPECT_NEAR(p.age, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(p.size, 0.25f);
    EXPECT_EQ(p.color, Color::Red());

    ps->spreadAngle = 30;
    ps->gravity = 0;
    // The fallen particle is removed first, so the loop below sees only the new burst. No time is
    // simulated after Play, so each velocity is still the launch direction, at most 30 degrees off
    // +X.
    ps->Clear();
    ps->Stop();
    ps->burstCount = 200;
    ps->Play();
    for (const Particle& q : ps->Particles())
        EXPECT_GE(Vector3::Dot(q.velocity.Normalized(), Vector3::Right()),
                  std::cos(30 * math::kDeg2Rad) - 1e-4f);
}

TEST_F(ParticleSystemTest, PlaysOnAwakeSimulatesEveryFrameAndClearsWhenDisabled) {
    // Make is not used, because playing on activation is what is tested here.
    SceneObject* o = SceneObject::Create("fx");
    o->SetActive(false);
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->emissionRate = 10;
    ps->randomSeed = 3;
    EXPECT_FALSE(ps->IsPlaying()) << "nothing while inactive";
    o->SetActive(true);
    EXPECT_TRUE(ps->IsEmitting());
    FrameLoop::StepFrames(10, 0.1f);
    EXPECT_EQ(ps->ParticleCount(), 10);
    EXPECT_NEAR(ps->CycleTime(), 1.0f, 1e-4f);
    o->SetActive(false);
    EXPECT_FALSE(ps->IsPlaying());
    o->SetActive(true);
    EXPECT_TRUE(ps->IsEmitting()) << "plays again when the effect is reused";
}

}  // namespace
}  // namespace arena::testing
