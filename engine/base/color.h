/*
 * A plain value type whose operations return new colours and leave their operands unchanged.
 * Arithmetic treats alpha like the other channels, so sums and scaling change opacity as well;
 * WithAlpha sets it separately.
 */
#pragma once
// Linear RGBA colour with float channels in [0, 1] (not clamped by the arithmetic).

#include "engine/base/math_util.h"

namespace arena {

struct Color {
    // A default colour is opaque black, unlike Clear, whose alpha is 0.
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r, float g, float b, float a = 1) : r(r), g(g), b(b), a(a) {}

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Yellow() { return {1, 1, 0, 1}; }
    static constexpr Color Cyan() { return {0, 1, 1, 1}; }
    static constexpr Color Magenta() { return {1, 0, 1, 1}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    /// Transparent black.
    static constexpr Color Clear() { return {0, 0, 0, 0}; }

    /// From 8-bit channels (0..255).
    static constexpr Color FromBytes(int r, int g, int b, int a = 255) {
        // The float divisor avoids integer division, which would turn 128 into 0 instead of about
        // 0.502. Inputs outside 0 to 255 are not clamped.
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }

    /// Channel-wise, t clamped to [0, 1].
    static constexpr Color Lerp(Color from, Color to, float t) {
        return LerpUnclamped(from, to, math::Clamp01(t));
    }
    static constexpr Color LerpUnclamped(Color from, Color to, float t) {
        // Going from 0.2 to 0.6 with t = 0.25 gives 0.3; a t outside 0 to 1 extrapolates past the
        // end colours.
        return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                from.a + (to.a - from.a) * t};
    }

    /// The same colour with another alpha.
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }

    // Red plus Green gives (1, 1, 0, 2): alpha is summed too.
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    /// Channel-wise product (tinting).
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // White times 0.5 is half-transparent grey, since alpha is scaled as well.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator/(float s) const { return {r / s, g / s, b / s, a / s}; }
    /// Exact comparison.
    constexpr bool operator==(const Color&) const = default;
};

}  // namespace arena
