/*
 * Keeps one map from normalised path to clip, shared by all the static methods. Find answers from
 * the map and only on a miss asks the resolver and loads the file; Add writes to the map directly.
 * CheckFolder bypasses both map and resolver.
 */
#include "engine/audio/audio_clips.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "engine/base/log.h"
#include "engine/base/static_reset.h"

namespace arena {
namespace {

struct State {
    AudioClips::FileResolver resolver;
    // Lower-case path -> clip; a null entry remembers a failure so it is logged once.
    std::map<std::string, AudioClipPtr, std::less<>> clips;
};

State& S() {
    // Built on first call, so it is ready even when used during static initialisation.
    static State state;
    return state;
}

// Makes spellings of one path share an entry: "Sounds\Hit" becomes "sounds/hit". An extension is
// kept, so "hit" and "hit.wav" are separate entries.
std::string Key(std::string_view path) {
    std::string k(path);
    std::replace(k.begin(), k.end(), '\\', '/');
    std::transform(k.begin(), k.end(), k.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return k;
}

[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { AudioClips::Reset(); });

}  // namespace

void AudioClips::SetFileResolver(FileResolver resolver) {
    S().resolver = std::move(resolver);
    // Cached clips and remembered failures came from the old resolver; clips given to Add are
    // dropped too.
    S().clips.clear();
}

AudioClipPtr AudioClips::Find(std::string_view path) {
    if (path.empty()) return nullptr;
    State& s = S();
    const std::string key = Key(path);
    if (auto it = s.clips.find(key); it != s.clips.end()) return it->second;
    AudioClipPtr clip;
    // The resolver gets the path as the caller wrote it, not the lower-case key.
    const std::optional<std::filesystem::path> file = s.resolver ? s.resolver(path) : std::nullopt;
    if (!file) {
        Log::Warning("[AudioClips] no sound file for '{}'", path);
    } else {
        AudioClip::WavResult r = AudioClip::LoadWav(*file, std::string(path));
        if (!r.clip) Log::Error("[AudioClips] {}", r.error);
        clip = std::move(r.clip);
    }
    s.clips.emplace(key, clip);
    return clip;
}

void AudioClips::Add(AudioClipPtr clip) {
    if (!clip) return;
    // std::move is only a cast here; the pointer is emptied inside the assignment, after Key has
    // read the path.
    S().clips[Key(clip->Path())] = std::move(clip);
}

std::vector<std::string> AudioClips::CheckFolder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> wavs;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && Key(it->path().extension().string()) == ".wav")
            wavs.push_back(it->path());
    // Directory iteration has no specified order.
    std::sort(wavs.begin(), wavs.end());
    std::vector<std::string> errors;
    for (const auto& file : wavs) {
        AudioClip::WavResult r =
            AudioClip::LoadWav(file, std::filesystem::relative(file, folder, ec).generic_string());
        if (!r.clip) errors.push_back(r.error);
    }
    return errors;
}

void AudioClips::Reset() {
    S() = State{};
}

}  // namespace arena
