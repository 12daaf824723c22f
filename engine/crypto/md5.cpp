/*
 * Computes MD5 digests in one OpenSSL call and writes them as hex, aborting through FailOpenSsl if
 * the library can't deliver.
 */
#include "engine/crypto/md5.h"

#include <openssl/evp.h>

#include <memory>

#include "engine/crypto/openssl_error.h"

namespace arena {
namespace {

struct DigestFree {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};

// Fetches the digest on the first call and keeps it for the life of the process, so hashing
// doesn't repeat the lookup.
const EVP_MD* Md5Digest() {
    static const std::unique_ptr<EVP_MD, DigestFree> md5([] {
        EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
        if (!md) crypto_detail::FailOpenSsl("MD5 fetch");
        return md;
    }());
    return md5.get();
}

}  // namespace

std::string Md5::HexDigest(std::span<const uint8_t> bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, Md5Digest(), nullptr) != 1)
        crypto_detail::FailOpenSsl("MD5 digest");
    static constexpr char hex[] = "0123456789abcdef";
    std::string text(size * 2, '0');
    for (unsigned int i = 0; i < size; ++i) {
        // High nibble first: a byte of 0x3f becomes "3f".
        text[2 * i] = hex[digest[i] >> 4];
        text[2 * i + 1] = hex[digest[i] & 0x0f];
    }
    return text;
}

std::string Md5::HexDigest(std::string_view text) {
    return HexDigest(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace arena
