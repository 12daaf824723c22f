/*
 * Encrypts and decrypts bytes or text with AES-CBC, adding zero padding by hand instead of using
 * EVP's own. Both directions go through CheckArguments, which validates sizes and picks the
 * cipher, and then Run, which makes the pass through OpenSSL. The Base64 text forms wrap the byte
 * forms. Bad input and failed passes come back as CryptoError, but a cipher that can't be fetched
 * aborts the process.
 */
#include "engine/crypto/aes.h"

#include <openssl/evp.h>

#include <fmt/format.h>

#include <climits>
#include <memory>

#include "engine/crypto/base64.h"
#include "engine/crypto/openssl_error.h"

namespace arena {
namespace {

using Bytes = std::span<const uint8_t>;

// Views the text's bytes without copying, so the span is usable only while the text's storage
// lives.
std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

struct CipherFree {
    void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};
struct ContextFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Fetched once: an implicit fetch on every init costs more than encrypting a short text.
EVP_CIPHER* Fetch(const char* name) {
    auto* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
    if (!cipher) crypto_detail::FailOpenSsl(name);
    return cipher;
}

// Maps a key length in bytes to its cipher, or null for other lengths. The first call fetches all
// three, whatever length is asked for; later calls reuse them, and the function-local statics make
// that first fetch thread-safe.
const EVP_CIPHER* CipherForKey(size_t keySize) {
    static const std::unique_ptr<EVP_CIPHER, CipherFree> aes128(Fetch("AES-128-CBC"));
    static const std::unique_ptr<EVP_CIPHER, CipherFree> aes192(Fetch("AES-192-CBC"));
    static const std::unique_ptr<EVP_CIPHER, CipherFree> aes256(Fetch("AES-256-CBC"));
    switch (keySize) {
        case 16:
            return aes128.get();
        case 24:
            return aes192.get();
        case 32:
            return aes256.get();
        default:
            return nullptr;
    }
}

// Checks shared by both directions; returns the cipher for the key or the first error.
CryptoResult<const EVP_CIPHER*> CheckArguments(Bytes text, Bytes key, Bytes iv, const char* textName) {
    if (text.empty()) return CryptoError::MissingArgument(textName);
    if (key.empty()) return CryptoError::MissingArgument("Key");
    if (iv.empty()) return CryptoError::MissingArgument("IV");
    // Lengths are checked only once all three arguments are known to be present, so a missing IV
    // is reported ahead of a 10-byte key.
    const EVP_CIPHER* cipher = CipherForKey(key.size());
    if (!cipher)
        return CryptoError::Failure(
            fmt::format("AES key must be 16, 24 or 32 bytes long, got {} bytes", key.size()));
    if (iv.size() != Aes::BlockSize)
        return CryptoError::Failure(fmt::format("AES IV must be 16 bytes long, got {} bytes", iv.size()));
    // EVP takes the length as an int. Leaving one block of room keeps a zero-padded text in range
    // too: the longest accepted size, 2147483631, pads to 2147483632, still below INT_MAX.
    if (text.size() > static_cast<size_t>(INT_MAX - Aes::BlockSize))
        return CryptoError::Failure(fmt::format("AES input of {} bytes is too long", text.size()));
    return cipher;
}

// One pass over whole blocks with EVP's own padding off; the context is released on every path
// before the result goes back.
CryptoResult<std::vector<uint8_t>> Run(const EVP_CIPHER* cipher, Bytes blocks, Bytes key, Bytes iv,
                                       bool encrypt) {
    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context(EVP_CIPHER_CTX_new());
    // EVP_CipherUpdate may need up to a block beyond the input length; the excess is cut off at
    // the end.
    std::vector<uint8_t> out(blocks.size() + Aes::BlockSize);
    int written = 0;
    int finalWritten = 0;
    // The chain stops at the first failing call, and a null context counts as a failure. Padding
    // is switched off after init and before any data, so the final call adds no bytes and fails if
    // the input isn't whole blocks.
    const bool ok =
        context &&
        EVP_CipherInit_ex2(context.get(), cipher, key.data(), iv.data(), encrypt ? 1 : 0, nullptr) == 1 &&
        EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1 &&
        EVP_CipherUpdate(context.get(), out.data(), &written, blocks.data(),
                         static_cast<int>(blocks.size())) == 1 &&
        EVP_CipherFinal_ex(context.get(), out.data() + written, &finalWritten) == 1;
    if (!ok) {
        return CryptoError::Failure(fmt::format("AES-CBC {} failed: {}",
                                                encrypt ? "encryption" : "decryption",
                                                crypto_detail::TakeOpenSslErrors()));
    }
    out.resize(static_cast<size_t>(written + finalWritten));
    return out;
}

}  // namespace

CryptoResult<std::vector<uint8_t>> Aes::EncryptCbc(Bytes plainText, Bytes key, Bytes iv) {
    auto cipher = CheckArguments(plainText, key, iv, "plainText");
    if (!cipher) return cipher.error();
    // Whole blocks go straight to Run. Besides saving the copy, this avoids the formula below,
    // which would grow 32 bytes to 48.
    if (plainText.size() % BlockSize == 0) return Run(cipher.value(), plainText, key, iv, true);
    std::vector<uint8_t> padded(plainText.begin(), plainText.end());
    // Rounds up to the next block: 20 bytes give (20 / 16 + 1) * 16 = 32, with 12 zero bytes
    // added.
    padded.resize((plainText.size() / BlockSize + 1) * BlockSize, 0);
    return Run(cipher.value(), padded, key, iv, true);
}

CryptoResult<std::vector<uint8_t>> Aes::DecryptCbc(Bytes cipherText, Bytes key, Bytes iv) {
    auto cipher = CheckArguments(cipherText, key, iv, "cipherText");
    if (!cipher) return cipher.error();
    if (cipherText.size() % BlockSize != 0)
        return CryptoError::Failure(fmt::format(
            "AES cipher text of {} bytes is not a whole number of 16-byte blocks", cipherText.size()));
    return Run(cipher.value(), cipherText, key, iv, false);
}

CryptoResult<std::string> Aes::EncryptTextToBase64(std::string_view plainText, Bytes key, Bytes iv) {
    auto cipherText = EncryptCbc(AsBytes(plainText), key, iv);
    if (!cipherText) return cipherText.error();
    return Base64::Encode(cipherText.value());
}

CryptoResult<std::string> Aes::DecryptBase64ToText(std::string_view cipherText, Bytes key, Bytes iv) {
    // The argument order holds for the text form too: an empty text is reported before the key.
    if (cipherText.empty()) return CryptoError::MissingArgument("cipherText");
    // DecryptCbc checks its arguments only after decoding, so without these two lines bad Base64
    // would be reported ahead of a missing key or IV.
    if (key.empty()) return CryptoError::MissingArgument("Key");
    if (iv.empty()) return CryptoError::MissingArgument("IV");
    auto bytes = Base64::Decode(cipherText);
    if (!bytes) return bytes.error();
    auto plain = DecryptCbc(bytes.value(), key, iv);
    if (!plain) return plain.error();
    return std::string(plain.value().begin(), plain.value().end());
}

CryptoResult<std::string> Aes::EncryptTextToBase64(std::string_view plainText, std::string_view key,
                                                   std::string_view iv) {
    return EncryptTextToBase64(plainText, AsBytes(key), AsBytes(iv));
}

CryptoResult<std::string> Aes::DecryptBase64ToText(std::string_view cipherText, std::string_view key,
                                                   std::string_view iv) {
    return DecryptBase64ToText(cipherText, AsBytes(key), AsBytes(iv));
}

}  // namespace arena
