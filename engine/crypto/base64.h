#pragma once
// Base64 with the standard RFC 4648 alphabet and '=' padding.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/crypto/crypto_result.h"

namespace arena {

class Base64 {
public:
    /// Padded encoding, no line breaks.
    static std::string Encode(std::span<const uint8_t> bytes);

    /// Strict decoding, the exact inverse of Encode: the text must be whole 4-character groups of the
    /// standard alphabet with '=' only as final padding and unused bits zero. Whitespace and line
    /// breaks are rejected like any other foreign character. "" decodes to no bytes.
    static CryptoResult<std::vector<uint8_t>> Decode(std::string_view text);
};

}  // namespace arena
