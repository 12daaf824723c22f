#pragma once
// AES in CBC mode with zero padding, over OpenSSL's EVP interface.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/crypto/crypto_result.h"

namespace arena {

/// Keys of 16, 24 or 32 bytes select AES-128, -192 or -256; the IV is one 16-byte block.
///
/// Zero padding: the plain text is extended with zero bytes to the next multiple of 16 (nothing is
/// added when it already is one), and decryption keeps those zero bytes, so a round trip returns the
/// text followed by up to 15 NULs. Readers of decrypted text ignore trailing NULs.
///
/// Argument checks run in a fixed order and name the first missing argument: empty text
/// ("plainText" / "cipherText"), then empty key ("Key"), then empty IV ("IV"). A key or IV of the
/// wrong non-zero length, a cipher text that is not whole blocks, bad Base64 or a failing cipher
/// give an error with an empty parameter.
class Aes {
public:
    static constexpr size_t BlockSize = 16;

    static CryptoResult<std::vector<uint8_t>> EncryptCbc(std::span<const uint8_t> plainText,
                                                         std::span<const uint8_t> key,
                                                         std::span<const uint8_t> iv);
    static CryptoResult<std::vector<uint8_t>> DecryptCbc(std::span<const uint8_t> cipherText,
                                                         std::span<const uint8_t> key,
                                                         std::span<const uint8_t> iv);

    /// Encrypts the UTF-8 bytes of the text and returns the cipher text as Base64.
    static CryptoResult<std::string> EncryptTextToBase64(std::string_view plainText,
                                                         std::span<const uint8_t> key,
                                                         std::span<const uint8_t> iv);
    /// Decodes Base64, decrypts, and returns the plain bytes as text, trailing NULs included. The
    /// bytes are not checked as UTF-8: a wrong key gives unreadable text, not an error.
    static CryptoResult<std::string> DecryptBase64ToText(std::string_view cipherText,
                                                         std::span<const uint8_t> key,
                                                         std::span<const uint8_t> iv);

    /// Same, with key and IV given as text (their UTF-8 bytes are used).
    static CryptoResult<std::string> EncryptTextToBase64(std::string_view plainText, std::string_view key,
                                                         std::string_view iv);
    static CryptoResult<std::string> DecryptBase64ToText(std::string_view cipherText, std::string_view key,
                                                         std::string_view iv);
};

}  // namespace arena
