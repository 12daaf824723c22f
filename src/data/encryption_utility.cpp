/*
 * Adapts text arguments to byte spans and hands the work to the engine's Aes, Md5 and Uuid code.
 * The string overloads forward to the span overloads, so both forms share one path and give the
 * same results.
 */
#include "src/data/encryption_utility.h"

#include "engine/crypto/aes.h"
#include "engine/crypto/md5.h"
#include "engine/crypto/uuid.h"

namespace arena {

namespace {
std::span<const uint8_t> Utf8Bytes(std::string_view text) {
    // The span points into the caller's text without copying, so that text must outlive it.
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
}  // namespace

std::string EncryptionUtility::GenerateIV() {
    // These sixteen ASCII characters become sixteen bytes, the AES block size an IV must match.
    return Uuid::NewRandom().ToString().substr(0, 16);
}

CryptoResult<std::string> EncryptionUtility::AESEncrypt(std::string_view Text, std::string_view Key,
                                                        std::string_view IV) {
    // Key characters are used as raw bytes, not decoded as hex: 32 ASCII characters make a 32-byte
    // key.
    return AESEncrypt(Text, Utf8Bytes(Key), Utf8Bytes(IV));
}

CryptoResult<std::string> EncryptionUtility::AESEncrypt(std::string_view Text, std::span<const uint8_t> Key,
                                                        std::span<const uint8_t> IV) {
    return Aes::EncryptTextToBase64(Text, Key, IV);
}

CryptoResult<std::string> EncryptionUtility::AESDecrypt(std::string_view Text, std::string_view Key,
                                                        std::string_view IV) {
    return AESDecrypt(Text, Utf8Bytes(Key), Utf8Bytes(IV));
}

CryptoResult<std::string> EncryptionUtility::AESDecrypt(std::string_view Text, std::span<const uint8_t> Key,
                                                        std::span<const uint8_t> IV) {
    return Aes::DecryptBase64ToText(Text, Key, IV);
}

std::string EncryptionUtility::MD5Encrypt(std::string_view str) {
    return MD5Encrypt(Utf8Bytes(str));
}

std::string EncryptionUtility::MD5Encrypt(std::span<const uint8_t> input) {
    return Md5::HexDigest(input);
}

}  // namespace arena
