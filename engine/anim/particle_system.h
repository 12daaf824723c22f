#pragma once
// ParticleSystem: a particle effect simulated on the CPU every frame, in world space, so every
// process runs the same logic and the client only draws Particles(). Particles leave the object's
// position along its forward axis (spread by `spreadAngle`), fall by `gravity` and die at the end
// of their lifetime. A system plays for `duration` seconds (again and again when looping); a
// stopped or finished one emits nothing more, and IsPlaying() stays true until its last particle
// is gone, so a non-looping system ends after its duration plus the lifetime.

#include <cstdint>
#include <random>
#include <vector>

#include "engine/base/color.h"
#include "engine/base/vector.h"
#include "engine/reflect/fields.h"
#include "engine/scene/scene_component.h"

namespace arena {

struct Particle {
    Vector3 position;  ///< world
    Vector3 velocity;  ///< world units per second
    float age = 0;     ///< seconds since it was emitted
    float lifetime = 0;
    float size = 1;
    Color color = Color::White();
};

class ParticleSystem : public SceneComponent {
    ARENA_OBJECT(ParticleSystem, SceneComponent)
public:
    bool playOnAwake = true;  ///< plays whenever the component is enabled on an active object
    float duration = 5;       ///< seconds of one emission cycle
    bool looping = true;
    float startLifetime = 5;  ///< seconds each particle lives
    float startSpeed = 5;     ///< world units per second at emission
    float startSize = 1;      ///< world units
    Color startColor = Color::White();
    float emissionRate = 10;  ///< particles per second while emitting
    int burstCount = 0;       ///< particles emitted at once at the start of every cycle
    int maxParticles = 1000;  ///< emission pauses while this many are alive
    float gravity = 0;        ///< multiple of 9.81 units per second squared, downwards
    float spreadAngle = 25;   ///< degrees from the forward axis; 180 sends them everywhere
    uint32_t randomSeed = 0;  ///< 0: a different sequence per system

    /// Starts emitting from the beginning of a cycle; nothing when already emitting.
    void Play();
    /// Stops emitting; live particles run out their lifetime unless `clear`.
    void Stop(bool clear = false);
    /// Removes every particle.
    void Clear() { particles.clear(); }
    bool IsEmitting() const { return emitting; }
    /// Emitting, or particles still alive.
    bool IsPlaying() const { return emitting || !particles.empty(); }
    /// Seconds into the current cycle.
    float CycleTime() const { return cycleTime; }
    int ParticleCount() const { return static_cast<int>(particles.size()); }
    const std::vector<Particle>& Particles() const { return particles; }

    /// Ages, moves and emits for dt seconds. Called every frame with the frame time; benchmarks
    /// and tests may call it directly.
    void Simulate(float dt);

    static void Describe(Fields<ParticleSystem>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    /// `age`: seconds the new particles have already lived (inside a long frame).
    void Emit(int count, float age);
    Vector3 RandomDirection();

    std::vector<Particle> particles;
    bool emitting = false;
    float cycleTime = 0;
    float pending = 0;  ///< fraction of a particle owed by the emission rate
    std::minstd_rand random;
    bool seeded = false;
};

}  // namespace arena
