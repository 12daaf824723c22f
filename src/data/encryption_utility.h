#pragma once
// EncryptionUtility: the AES and MD5 helpers of the encrypted store. Stateless.
// Failures are values: an empty text, key or IV gives an error naming it ("plainText" /
// "cipherText", "Key", "IV", checked in that order); a key that is not 16, 24 or 32 bytes, an IV
// that is not 16 bytes, bad Base64 or cipher text that is not whole blocks give an error with an
// empty parameter.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/crypto/crypto_result.h"

namespace arena {

class EncryptionUtility {
public:
    EncryptionUtility() = delete;

    /// The first 16 characters of a new random UUID's text ("3f2b8c1e-9d4a-4c"): a fresh IV.
    static std::string GenerateIV();

    /// Base64 of the AES-CBC cipher text of the UTF-8 text, zero padded to whole blocks.
    static CryptoResult<std::string> AESEncrypt(std::string_view Text, std::string_view Key,
                                                std::string_view IV);
    static CryptoResult<std::string> AESEncrypt(std::string_view Text, std::span<const uint8_t> Key,
                                                std::span<const uint8_t> IV);
    /// The decrypted text of Base64 cipher text; the zero padding stays (trailing NULs).
    static CryptoResult<std::string> AESDecrypt(std::string_view Text, std::string_view Key,
                                                std::string_view IV);
    static CryptoResult<std::string> AESDecrypt(std::string_view Text, std::span<const uint8_t> Key,
                                                std::span<const uint8_t> IV);

    /// MD5 as 32 lowercase hex digits (for checksums, not secrets).
    static std::string MD5Encrypt(std::string_view str);
    static std::string MD5Encrypt(std::span<const uint8_t> input);
};

}  // namespace arena
