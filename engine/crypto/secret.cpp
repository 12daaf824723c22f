/*
 * Creates random tokens, compares secrets and loads them from a file or the environment. The
 * loaders write `secret` only on success, so a failed load leaves the caller's old value in place.
 */
#include "engine/crypto/secret.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "engine/crypto/openssl_error.h"

namespace arena {

std::string Secret::NewToken(size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    // A guessable token would hand a player's character to anyone: stop rather than fall back.
    if (bytes > 0 && RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1)
        crypto_detail::FailOpenSsl("RAND_bytes");
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes * 2);
    // High nibble first, so byte 0x3f becomes "3f".
    for (const unsigned char b : raw) {
        text += hex[b >> 4];
        text += hex[b & 0x0f];
    }
    return text;
}

bool Secret::Equal(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp takes one length for both buffers, so sizes must match before it runs.
    if (a.size() != b.size()) return false;
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool Secret::ReadFile(const std::string& path, std::string& secret, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the secret file '" + path + "'";
        return false;
    }
    std::string line;
    std::getline(in, line);
    // The stream is binary and getline strips only '\n', so a CRLF file would otherwise leave '\r'
    // in the secret.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
        error = "the secret file '" + path + "' has an empty first line";
        return false;
    }
    secret = std::move(line);
    return true;
}

bool Secret::FromFileOrEnvironment(const std::string& path, const char* variable, std::string& secret,
                                   std::string& error) {
    // A given path is final: if its file fails, the error is returned and the environment is not
    // consulted.
    if (!path.empty()) return ReadFile(path, secret, error);
    const char* value = variable != nullptr ? std::getenv(variable) : nullptr;
    secret = value != nullptr ? value : "";
    return true;
}

}  // namespace arena
