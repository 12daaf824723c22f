#pragma once
// AudioClips: the process-wide clip cache, by asset path. Paths are those authored in assets
// ("sounds/hit", "Sounds/Buttons/ButtonClick"); a file resolver set by the program turns them into
// files (the asset database's rule: letter case and the extension may differ). Only WAV files are
// read. A path that fails is logged once, with the reason, and reads as no clip from then on.
// Main thread only.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace arena {

class AudioClips {
public:
    using FileResolver = std::function<std::optional<std::filesystem::path>(std::string_view path)>;

    AudioClips() = delete;

    /// Where paths are looked up (programs pass the asset database's ResolveFile). Clears the cache.
    static void SetFileResolver(FileResolver resolver);
    /// The clip at `path`, loading it on first use; null for an empty path, a missing or broken
    /// file, or no resolver.
    static AudioClipPtr Find(std::string_view path);
    /// Makes a clip findable under its own path (generated sounds, tests); replaces a cached one.
    static void Add(AudioClipPtr clip);
    /// Parses every .wav file under `folder` (any letter case of the extension); one
    /// "relative/path.wav: what is wrong" line per broken file, in path order.
    static std::vector<std::string> CheckFolder(const std::filesystem::path& folder);
    /// Forgets every clip and the resolver.
    static void Reset();
};

}  // namespace arena
