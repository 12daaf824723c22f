#include "engine/anim/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/base/math_util.h"
#include "engine/base/static_reset.h"
#include "engine/base/time.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"

namespace arena {

void ParticleSystem::Describe(Fields<ParticleSystem>& f) {
    f("playOnAwake", &ParticleSystem::playOnAwake)("duration", &ParticleSystem::duration)(
        "looping", &ParticleSystem::looping)("startLifetime", &ParticleSystem::startLifetime)(
        "startSpeed", &ParticleSystem::startSpeed)("startSize", &ParticleSystem::startSize)(
        "startColor", &ParticleSystem::startColor)("emissionRate", &ParticleSystem::emissionRate)(
        "burstCount", &ParticleSystem::burstCount)("maxParticles", &ParticleSystem::maxParticles)(
        "gravity", &ParticleSystem::gravity)("spreadAngle", &ParticleSystem::spreadAngle)(
        "randomSeed", &ParticleSystem::randomSeed);
}

ARENA_REGISTER(ParticleSystem)

namespace {
constexpr float kGravity = 9.81f;
uint32_t nextSeed = 1;
[[maybe_unused]] const bool registered = StaticResets::Add([] { nextSeed = 1; });
}  // namespace

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    Stop(true);
}

void ParticleSystem::OnFrame() {
    Simulate(Time::DeltaTime());
}

void ParticleSystem::Play() {
    if (emitting) return;
    if (!seeded) {
        random.seed(randomSeed != 0 ? randomSeed : nextSeed++);
        seeded = true;
    }
    emitting = true;
    cycleTime = 0;
    pending = 0;
    Emit(burstCount, 0);
}

void ParticleSystem::Stop(bool clear) {
    emitting = false;
    if (clear) Clear();
}

Vector3 ParticleSystem::RandomDirection() {
    // Uniform over the cap of the unit sphere within spreadAngle of +Z, then into world space.
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float maxAngle = std::clamp(spreadAngle, 0.0f, 180.0f) * math::kDeg2Rad;
    const float cosTheta = 1 - unit(random) * (1 - std::cos(maxAngle));
    const float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
    const float phi = unit(random) * 2 * math::kPi;
    const Vector3 local{sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
    return GetTransform().Rotation() * local;
}

void ParticleSystem::Emit(int count, float age) {
    count = std::min(count, maxParticles - ParticleCount());
    if (count <= 0 || age >= startLifetime) return;
    const Vector3 origin = GetTransform().Position();
    for (int i = 0; i < count; ++i) {
        Particle p;
        p.velocity = RandomDirection() * startSpeed;
        p.position = origin + p.velocity * age;
        p.age = age;
        p.lifetime = startLifetime;
        p.size = startSize;
        p.color = startColor;
        particles.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    // Age and move; the dead leave by swapping with the last (draw order does not matter).
    const Vector3 fall{0, -gravity * kGravity * dt, 0};
    for (size_t i = 0; i < particles.size();) {
        Particle& p = particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = particles.back();
            particles.pop_back();
            continue;
        }
        p.velocity += fall;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!emitting) return;
    float left = dt;
    const float cycle = duration > 0 ? duration : 0;
    // A long frame may cross the end of several cycles; each one emits its share and its burst.
    while (left > 0 && emitting) {
        const float step = cycle > 0 ? std::min(left, cycle - cycleTime) : left;
        cycleTime += step;
        left -= step;
        // Particles made inside a long frame have already lived the rest of it. The owed count
        // allows for rounding, or sums of frame times that should make a whole particle would not.
        pending += emissionRate * step;
        const int whole = static_cast<int>(std::floor(pending + 1e-4f));
        pending = std::max(0.0f, pending - static_cast<float>(whole));
        Emit(whole, left);
        if (cycleTime >= cycle) {
            if (!looping) {
                emitting = false;
            } else {
                cycleTime = 0;
                Emit(burstCount, left);
                if (cycle <= 0) break;
            }
        }
    }
}

}  // namespace arena
