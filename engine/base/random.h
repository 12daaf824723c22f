#pragma once
// Process-wide random numbers for gameplay (spawn points, spread, loot). One shared generator:
// seeding it makes every later draw repeat, which is how tests pin results. Not for keys or
// tokens (engine/crypto has secure random bytes). Main thread only.

#include "engine/base/vector.h"

#include <cstdint>
#include <random>

namespace arena {

class Random {
public:
    Random() = delete;

    /// Integer in [minInclusive, maxExclusive); minInclusive when maxExclusive <= minInclusive.
    static int Range(int minInclusive, int maxExclusive);
    /// Float in [min, max], both ends included (order of the bounds does not matter).
    static float Range(float min, float max);
    /// Float in [0, 1], both ends included.
    static float Value();
    /// Uniform point in the disc of radius 1.
    static Vector2 InsideUnitCircle();
    /// Uniform point in the ball of radius 1.
    static Vector3 InsideUnitSphere();
    /// Uniform unit-length direction.
    static Vector3 OnUnitSphere();

    /// Restarts the generator; the same seed gives the same sequence of draws on every
    /// platform (the draws above do not use the library's distributions, whose output varies).
    static void Seed(uint32_t seed);
    /// The shared generator, for std distributions. Seeded from std::random_device on first use.
    static std::mt19937& Engine();
};

}  // namespace arena
