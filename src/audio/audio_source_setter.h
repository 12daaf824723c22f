#pragma once
// AudioSourceSetter: plays a sound of its object at its channel's stored level. Either it drives
// the object's AudioSource (added when there is none), whose volume then follows the channel
// every frame, so a settings change reaches a sound that is already playing; or it plays each
// sound as a free-standing one-shot at the object's position. The level goes into the volume, so
// the source itself names no engine channel (that would scale the sound twice).

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/reflect/data_asset.h"
#include "engine/scene/ref.h"
#include "src/audio/audio_component.h"

namespace arena {

class AudioSource;

enum class AudioSourcePlayMode : int32_t { PlayClipAtAudioSource = 0, PlayClipAtPoint = 1 };

/// "PlayClipAtAudioSource" or "PlayClipAtPoint".
std::string_view AudioSourcePlayModeName(AudioSourcePlayMode mode);

/// Authored by name: "playMode": "PlayClipAtPoint".
template <>
struct FieldTraits<AudioSourcePlayMode> {
    static bool Read(AudioSourcePlayMode& out, const Json& j, ReadContext& ctx);
    static void Write(const AudioSourcePlayMode& v, Json& j);
    static void Copy(AudioSourcePlayMode& d, const AudioSourcePlayMode& s, CloneContext&) { d = s; }
};

class AudioSourceSetter : public AudioComponent {
    ARENA_OBJECT(AudioSourceSetter, AudioComponent)
public:
    using PlayMode = AudioSourcePlayMode;

    PlayMode playMode = PlayMode::PlayClipAtAudioSource;
    bool playOnAwake = true;  ///< Play() once when the component is created
    /// One is picked at random on each Play(); an empty or unloadable entry falls back to the
    /// source's own clip.
    std::vector<AssetPath> randomClips;

    /// Plays once (see the file comment); silence when there is no clip to play.
    void Play();
    /// The source it drives; null in PlayClipAtPoint mode.
    AudioSource* CachedAudioSource() const { return cacheAudioSource.Get(); }

    static void Describe(Fields<AudioSourceSetter>& f);

protected:
    void OnCreate() override;
    void OnFrame() override;

private:
    Ref<AudioSource> cacheAudioSource;
};

}  // namespace arena
