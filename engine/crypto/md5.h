#pragma once
// MD5 digests (RFC 1321) as text, for checksums and identifiers; not for secrets.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace arena {

class Md5 {
public:
    /// The digest as 32 lowercase hex digits without separators.
    static std::string HexDigest(std::span<const uint8_t> bytes);
    /// Digest of the UTF-8 bytes of the text.
    static std::string HexDigest(std::string_view text);
};

}  // namespace arena
