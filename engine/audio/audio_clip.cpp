/*
 * Turns WAV bytes into clips. LoadWav reads a whole file into memory and hands it to ParseWav,
 * which walks the chunks, checks the format once the walk is over, and passes the decoded samples
 * to FromSamples. Failures come back as a null clip with a message, built by Fail, and not as
 * exceptions of its own. The byte readers do no bounds checks, so the parser tests sizes before
 * each use.
 */
#include "engine/audio/audio_clip.h"

#include <fstream>
#include <optional>
#include <string_view>

namespace arena {
namespace {

constexpr uint16_t kFormatPcm = 1;
// Far beyond any sound the game ships; stops a lying header from asking for gigabytes.
constexpr uint32_t kMaxSampleRate = 384000;

// Little-endian: bytes 0x34 0x12 read as 0x1234. The caller must make sure that at + 1 is inside
// the span.
uint16_t U16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t U32(std::span<const uint8_t> b, size_t at) {
    // Each byte is widened to unsigned before shifting, so a top byte of 0x80 or more never lands
    // in the sign bit of an int.
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
bool Tag(std::span<const uint8_t> b, size_t at, std::string_view tag) {
    return std::string_view(reinterpret_cast<const char*>(b.data() + at), 4) == tag;
}

struct Format {
    uint16_t format = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

AudioClip::WavResult Fail(const std::string& path, std::string_view what) {
    return {nullptr, path + ": " + std::string(what)};
}

}  // namespace

AudioClipPtr AudioClip::FromSamples(std::string path, int sampleRate, int channels,
                                    std::vector<int16_t> samples) {
    // The channel test comes before the modulo, which would otherwise divide by zero. An empty
    // sample list passes and gives a clip of length 0.
    if (sampleRate <= 0 || channels <= 0 || samples.size() % static_cast<size_t>(channels) != 0)
        return nullptr;
    // The constructor is private, so std::make_shared could not call it.
    auto clip = std::shared_ptr<AudioClip>(new AudioClip());
    clip->path = std::move(path);
    clip->sampleRate = sampleRate;
    clip->channels = channels;
    clip->samples = std::move(samples);
    return clip;
}

AudioClip::WavResult AudioClip::ParseWav(std::span<const uint8_t> b, const std::string& path) {
    if (b.size() < 12 || !Tag(b, 0, "RIFF") || !Tag(b, 8, "WAVE")) return Fail(path, "not a RIFF/WAVE file");
    // Bytes past the RIFF size are ignored; a RIFF size past the end means the file was cut.
    const uint64_t riffEnd = uint64_t{U32(b, 4)} + 8;
    // The sum is 64-bit: a size field of 0xFFFFFFFF gives 4294967303 instead of wrapping round to
    // 7 and passing this test.
    if (riffEnd > b.size())
        return Fail(path, "truncated: the RIFF header says " + std::to_string(riffEnd) +
                              " bytes, the file has " + std::to_string(b.size()));
    std::optional<Format> fmt;
    std::span<const uint8_t> data;
    bool haveData = false;
    size_t at = 12;
    // A chunk header takes 8 bytes; a shorter remainder at the end is ignored.
    while (at + 8 <= riffEnd) {
        const uint32_t size = U32(b, at + 4);
        const size_t body = at + 8;
        // The loop condition guarantees body <= riffEnd, so the subtraction cannot wrap below
        // zero.
        if (size > riffEnd - body)
            return Fail(path, "chunk '" + std::string(reinterpret_cast<const char*>(b.data() + at), 4) +
                                  "' runs past the end of the file");
        // A later fmt chunk replaces an earlier one, while for data the first chunk wins. Other
        // chunks are skipped.
        if (Tag(b, at, "fmt ")) {
            if (size < 16) return Fail(path, "fmt chunk too short (" + std::to_string(size) + " bytes)");
            fmt = Format{U16(b, body), U16(b, body + 2), U32(b, body + 4), U16(b, body + 12),
                         U16(b, body + 14)};
        } else if (Tag(b, at, "data") && !haveData) {
            data = b.subspan(body, size);
            haveData = true;
        }
        // A 5-byte chunk at offset 12 has its body at 20, so the next one starts at 26.
        at = body + size + (size & 1u);  // chunks are padded to an even size
    }
    // Checked after the walk, so the two chunks may come in either order.
    if (!fmt) return Fail(path, "no fmt chunk");
    if (!haveData) return Fail(path, "no data chunk");
    if (fmt->format != kFormatPcm)
        return Fail(path, "unsupported format " + std::to_string(fmt->format) + " (only PCM)");
    if (fmt->bitsPerSample != 16)
        return Fail(path, "unsupported " + std::to_string(fmt->bitsPerSample) + "-bit samples (only 16-bit)");
    if (fmt->channels != 1 && fmt->channels != 2)
        return Fail(path, "unsupported channel count " + std::to_string(fmt->channels) + " (only 1 or 2)");
    if (fmt->sampleRate == 0 || fmt->sampleRate > kMaxSampleRate)
        return Fail(path, "bad sample rate " + std::to_string(fmt->sampleRate));
    // With channels already known to be 1 or 2, this makes blockAlign 2 or 4, so the modulo below
    // never divides by zero.
    if (fmt->blockAlign != fmt->channels * 2)
        return Fail(path, "block align " + std::to_string(fmt->blockAlign) + " does not match " +
                              std::to_string(fmt->channels) + " 16-bit channels");
    if (data.size() % fmt->blockAlign != 0)
        return Fail(path, "data chunk ends inside a frame (" + std::to_string(data.size()) + " bytes)");

    std::vector<int16_t> samples(data.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(U16(data, i * 2));
    // The checks above cover everything FromSamples tests, so the clip is not null here, and the
    // rate limit keeps the cast to int in range.
    return {FromSamples(path, static_cast<int>(fmt->sampleRate), fmt->channels, std::move(samples)), {}};
}

AudioClip::WavResult AudioClip::LoadWav(const std::filesystem::path& file, const std::string& path) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail(path, "cannot open " + file.string());
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Fail(path, "cannot read " + file.string());
    return ParseWav(bytes, path);
}

}  // namespace arena
