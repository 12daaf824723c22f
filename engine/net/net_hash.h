#pragma once
// The stable 32-bit ids of the layer: template ids, call ids and derived scene ids are FNV-1a
// hashes of names, so every process computes the same id without agreeing on an order.

#include <cstdint>
#include <string_view>

namespace arena {

/// FNV-1a, 32 bits; never 0 (0 means "none" wherever these ids travel).
constexpr uint32_t NetNameHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h == 0 ? 1 : h;
}

}  // namespace arena
