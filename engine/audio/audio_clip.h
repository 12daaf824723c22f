#pragma once
// AudioClip: decoded sound data. Clips are shared and never change once made, so voices, sources
// and the clip cache hold them through AudioClipPtr.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace arena {

class AudioClip;
using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioClip {
public:
    /// A clip from interleaved 16-bit samples (`channels` of them per frame). Null when the
    /// format is unusable (no channels, no rate, or a partial frame).
    static AudioClipPtr FromSamples(std::string path, int sampleRate, int channels,
                                    std::vector<int16_t> samples);

    struct WavResult {
        AudioClipPtr clip;  ///< null on failure
        std::string error;  ///< "path: what is wrong" on failure
    };
    /// Parses a RIFF/WAVE file image: PCM, 16 bits, one or two channels. `path` names the clip
    /// and every error.
    static WavResult ParseWav(std::span<const uint8_t> bytes, const std::string& path);
    /// Reads and parses a file; `path` is the asset path the clip is known by.
    static WavResult LoadWav(const std::filesystem::path& file, const std::string& path);

    /// The asset path the clip was loaded from (or made under).
    const std::string& Path() const { return path; }
    int SampleRate() const { return sampleRate; }  ///< frames per second
    int Channels() const { return channels; }      ///< 1 mono, 2 stereo
    int64_t FrameCount() const { return static_cast<int64_t>(samples.size()) / channels; }
    /// Seconds at pitch 1.
    double Length() const { return static_cast<double>(FrameCount()) / sampleRate; }
    /// Interleaved samples, `Channels()` per frame.
    const std::vector<int16_t>& Samples() const { return samples; }

private:
    AudioClip() = default;
    std::string path;
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
};

}  // namespace arena
