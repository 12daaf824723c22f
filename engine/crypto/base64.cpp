#include "engine/crypto/base64.h"

#include <openssl/evp.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace arena {
namespace {

// EVP_EncodeBlock/EVP_DecodeBlock take int lengths; chunks keep huge inputs in range.
constexpr size_t EncodeChunk = 3 * 65536;
constexpr size_t DecodeChunk = 4 * 65536;

constexpr std::array<int8_t, 256> MakeSextets() {
    std::array<int8_t, 256> table{};
    table.fill(-1);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr std::array<int8_t, 256> Sextets = MakeSextets();

// Checks everything EVP_DecodeBlock is lenient about (whitespace, padding placement, stray bits);
// returns the number of padding characters, or an error.
CryptoResult<size_t> Validate(std::string_view text) {
    if (text.size() % 4 != 0)
        return CryptoError::Failure(
            fmt::format("invalid Base64: length {} is not a multiple of 4", text.size()));
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    const size_t dataEnd = text.size() - padding;
    for (size_t i = 0; i < dataEnd; ++i) {
        if (Sextets[static_cast<uint8_t>(text[i])] < 0)
            return CryptoError::Failure(fmt::format("invalid Base64: character 0x{:02x} at position {}",
                                                    static_cast<uint8_t>(text[i]), i));
    }
    if (padding > 0) {
        // The last data character carries bits past the end of the bytes; they must be zero or two
        // different texts would decode to the same bytes.
        const int last = Sextets[static_cast<uint8_t>(text[dataEnd - 1])];
        const int unusedMask = padding == 2 ? 0x0f : 0x03;
        if ((last & unusedMask) != 0)
            return CryptoError::Failure(
                fmt::format("invalid Base64: non-zero padding bits at position {}", dataEnd - 1));
    }
    return padding;
}

}  // namespace

std::string Base64::Encode(std::span<const uint8_t> bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::vector<unsigned char> buffer(std::min(EncodeChunk, bytes.size() + 2) / 3 * 4 + 1);
    for (size_t at = 0; at < bytes.size(); at += EncodeChunk) {
        const size_t n = std::min(EncodeChunk, bytes.size() - at);
        const int written = EVP_EncodeBlock(buffer.data(), bytes.data() + at, static_cast<int>(n));
        text.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(written));
    }
    return text;
}

CryptoResult<std::vector<uint8_t>> Base64::Decode(std::string_view text) {
    auto padding = Validate(text);
    if (!padding) return padding.error();
    std::vector<uint8_t> bytes(text.size() / 4 * 3);
    size_t out = 0;
    for (size_t at = 0; at < text.size(); at += DecodeChunk) {
        const size_t n = std::min(DecodeChunk, text.size() - at);
        const int written =
            EVP_DecodeBlock(bytes.data() + out, reinterpret_cast<const unsigned char*>(text.data() + at),
                            static_cast<int>(n));
        if (written < 0) return CryptoError::Failure("invalid Base64: rejected by the decoder");
        out += static_cast<size_t>(written);
    }
    // EVP_DecodeBlock writes the padded group out as three bytes; the padding stands for none.
    bytes.resize(out - padding.value());
    return bytes;
}

}  // namespace arena
