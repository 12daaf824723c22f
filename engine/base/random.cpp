#include "engine/base/random.h"

#include <algorithm>
#include <cmath>

namespace arena {
namespace {

std::mt19937& Generator() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

// Uniform in [0, range) without modulo bias; range >= 1 and fits 32 bits.
uint32_t Below(uint64_t range) {
    auto& g = Generator();
    if (range > 0xFFFFFFFFull) return g();  // the whole 32-bit span
    const uint32_t r = static_cast<uint32_t>(range);
    // Values at or above the largest multiple of r are rejected so every remainder is equally likely.
    const uint32_t limit = static_cast<uint32_t>((uint64_t{1} << 32) - ((uint64_t{1} << 32) % r));
    uint32_t v;
    do v = g();
    while (limit != 0 && v >= limit);
    return v % r;
}

}  // namespace

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(static_cast<int64_t>(minInclusive) + Below(span));
}

float Random::Value() {
    // 0 and 0xFFFFFFFF map exactly to 0 and 1.
    return static_cast<float>(static_cast<double>(Generator()()) / 4294967295.0);
}

float Random::Range(float min, float max) {
    const double lo = std::min(min, max), hi = std::max(min, max);
    const double v = min + (static_cast<double>(max) - min) * Value();
    // Rounding to float may step just outside; the ends are part of the range, the outside is not.
    return std::clamp(static_cast<float>(v), static_cast<float>(lo), static_cast<float>(hi));
}

Vector2 Random::InsideUnitCircle() {
    const float angle = Value() * 2.0f * math::kPi;
    const float radius = std::sqrt(Value());  // sqrt keeps the density even over the area
    return {std::cos(angle) * radius, std::sin(angle) * radius};
}

Vector3 Random::OnUnitSphere() {
    // Archimedes: height uniform in [-1, 1] and angle uniform give an even spread on the sphere.
    const float z = Range(-1.0f, 1.0f);
    const float angle = Value() * 2.0f * math::kPi;
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {std::cos(angle) * r, std::sin(angle) * r, z};
}

Vector3 Random::InsideUnitSphere() {
    const Vector3 direction = OnUnitSphere();
    return direction * std::cbrt(Value());
}

void Random::Seed(uint32_t seed) {
    Generator().seed(seed);
}

std::mt19937& Random::Engine() {
    return Generator();
}

}  // namespace arena
