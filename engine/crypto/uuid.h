#pragma once
// Random UUIDs (RFC 4122 version 4) from OpenSSL's secure random generator.

#include <array>
#include <cstdint>
#include <string>

namespace arena {

struct Uuid {
    std::array<uint8_t, 16> bytes{};

    /// 122 random bits with the version (4) and variant (10xx) bits set.
    static Uuid NewRandom();
    /// Canonical lowercase 8-4-4-4-12 form, e.g. "3f2b8c1e-9d4a-4c6b-8e2f-0a1b2c3d4e5f".
    std::string ToString() const;
};

}  // namespace arena
