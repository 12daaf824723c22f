#pragma once
// Builds RIFF/WAVE file images chunk by chunk, so tests can break any one field.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace arena::testing {

using Bytes = std::vector<uint8_t>;

inline void PutU16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32(Bytes& b, uint32_t v) {
    PutU16(b, v & 0xffff);
    PutU16(b, v >> 16);
}

struct WavChunk {
    WavChunk(std::string t, Bytes b, std::optional<uint32_t> size = std::nullopt)
        : tag(std::move(t)), body(std::move(b)), declaredSize(size) {}
    std::string tag;
    Bytes body;
    std::optional<uint32_t> declaredSize;  ///< a lying size field
};

inline Bytes FmtBody(uint16_t format, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t bits) {
    Bytes b;
    PutU16(b, format);
    PutU16(b, channels);
    PutU32(b, rate);
    PutU32(b, rate * blockAlign);
    PutU16(b, blockAlign);
    PutU16(b, bits);
    return b;
}

inline Bytes SampleBody(const std::vector<int16_t>& samples) {
    Bytes b;
    for (int16_t s : samples) PutU16(b, static_cast<uint16_t>(s));
    return b;
}

/// "RIFF" size "WAVE" and the chunks, each padded to an even size.
inline Bytes Riff(const std::vector<WavChunk>& chunks) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const WavChunk& c : chunks) {
        body.insert(body.end(), c.tag.begin(), c.tag.end());
        PutU32(body, c.declaredSize.value_or(static_cast<uint32_t>(c.body.size())));
        body.insert(body.end(), c.body.begin(), c.body.end());
        if (c.body.size() % 2) body.push_back(0);
    }
    Bytes out{'R', 'I', 'F', 'F'};
    PutU32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

/// A plain mono file of these samples at 8000 frames per second.
inline Bytes MonoWav(const std::vector<int16_t>& samples) {
    return Riff({{"fmt ", FmtBody(1, 1, 8000, 2, 16)}, {"data", SampleBody(samples)}});
}

}  // namespace arena::testing
