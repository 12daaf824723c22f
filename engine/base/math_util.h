#pragma once
// Scalar helpers shared by the vector types and game code. Angles are in degrees unless a name
// says otherwise.

#include <cmath>
#include <limits>
#include <type_traits>

namespace arena::math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// The bounds take the type of the value, so `Clamp(f, 0, 1)` clamps a float.
template <typename T>
constexpr T Clamp(T value, std::type_identity_t<T> min, std::type_identity_t<T> max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

constexpr float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}

/// Interpolates with t clamped to [0, 1].
constexpr float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
constexpr float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}

/// Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
constexpr float InverseLerp(float a, float b, float value) {
    return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
}

/// 1 for zero and positive values, -1 for negative ones (zero counts as positive, as callers
/// use it for a facing direction).
constexpr float Sign(float value) {
    return value >= 0.0f ? 1.0f : -1.0f;
}

/// Moves current towards target by at most maxDelta without overshooting.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

/// Equal within a relative tolerance of 1e-6 (and a tiny absolute one near zero).
inline bool Approximately(float a, float b) {
    const float scale = std::fmax(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) < std::fmax(1e-6f * scale, std::numeric_limits<float>::denorm_min() * 8);
}

/// Wraps t into [0, length).
inline float Repeat(float t, float length) {
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

/// Goes from 0 to length and back as t grows.
inline float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

/// Shortest signed difference from current to target, in (-180, 180].
inline float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

/// Lerp that goes the short way round (t clamped).
inline float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

namespace detail {
inline int SaturateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
}  // namespace detail

/// Smallest integer not below value (10.0001 -> 11, -0.5 -> 0). Saturates at the int range; NaN
/// gives 0. Damage and rewards go through this, so it must never wrap.
inline int CeilToInt(float value) {
    return detail::SaturateToInt(std::ceil(static_cast<double>(value)));
}

/// Largest integer not above value; saturating like CeilToInt.
inline int FloorToInt(float value) {
    return detail::SaturateToInt(std::floor(static_cast<double>(value)));
}

/// Nearest value with halves going to the even neighbour (0.5 -> 0, 1.5 -> 2, 2.5 -> 2,
/// -2.5 -> -2), independent of the floating-point rounding mode.
inline float Round(float value) {
    const double v = value;
    double r = std::floor(v + 0.5);  // exact: v + 0.5 is representable for every float
    if (r - v == 0.5 && std::fmod(r, 2.0) != 0.0) r -= 1.0;
    return static_cast<float>(r);
}

/// Round() to int, saturating like CeilToInt.
inline int RoundToInt(float value) {
    return detail::SaturateToInt(Round(value));
}

}  // namespace arena::math
