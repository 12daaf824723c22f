#include "engine/crypto/uuid.h"

#include <openssl/rand.h>

#include "engine/crypto/openssl_error.h"

namespace arena {

Uuid Uuid::NewRandom() {
    Uuid id;
    // IVs are made from these, so a predictable fallback would be worse than stopping.
    if (RAND_bytes(id.bytes.data(), static_cast<int>(id.bytes.size())) != 1)
        crypto_detail::FailOpenSsl("RAND_bytes");
    id.bytes[6] = static_cast<uint8_t>((id.bytes[6] & 0x0f) | 0x40);
    id.bytes[8] = static_cast<uint8_t>((id.bytes[8] & 0x3f) | 0x80);
    return id;
}

std::string Uuid::ToString() const {
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += hex[bytes[i] >> 4];
        text += hex[bytes[i] & 0x0f];
    }
    return text;
}

}  // namespace arena
