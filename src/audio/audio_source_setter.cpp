/*
 * Picks a clip, takes the volume from the channel's stored level and plays the two together by one
 * of two routes. OnCreate binds the AudioSource that Play and OnFrame later reach only through the
 * cached reference, so in source mode nothing sounds before it has run. A one-shot at a point is
 * not touched again once started.
 */
#include "src/audio/audio_source_setter.h"

#include <array>

#include "engine/audio/audio_clips.h"
#include "engine/audio/audio_source.h"
#include "engine/base/random.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace arena {

void AudioSourceSetter::Describe(Fields<AudioSourceSetter>& f) {
    f("playMode", &AudioSourceSetter::playMode)("playOnAwake", &AudioSourceSetter::playOnAwake);
    f("randomClips", &AudioSourceSetter::randomClips);
}

ARENA_REGISTER(AudioSourceSetter)

namespace {
// Indexed by the enum's value, so the order must match AudioSourcePlayMode. Reading and writing
// share this table.
constexpr std::array<std::string_view, 2> kPlayModeNames = {"PlayClipAtAudioSource", "PlayClipAtPoint"};
}  // namespace

std::string_view AudioSourcePlayModeName(AudioSourcePlayMode mode) {
    const auto i = static_cast<size_t>(mode);
    // A value outside the table gives "?" instead of reading past its end; a negative one becomes
    // a huge size_t and fails the same test.
    return i < kPlayModeNames.size() ? kPlayModeNames[i] : "?";
}

void FieldTraits<AudioSourcePlayMode>::Write(const AudioSourcePlayMode& v, Json& j) {
    j = std::string(AudioSourcePlayModeName(v));
}

bool FieldTraits<AudioSourcePlayMode>::Read(AudioSourcePlayMode& out, const Json& j, ReadContext& ctx) {
    int32_t v = 0;
    // On failure the function returns before touching out, which keeps its earlier value.
    if (!detail::ReadAudioEnumName(v, j, ctx, kPlayModeNames, "a play mode")) return false;
    out = static_cast<AudioSourcePlayMode>(v);
    return true;
}

void AudioSourceSetter::OnCreate() {
    if (playMode == PlayMode::PlayClipAtAudioSource) {
        AudioSource* source = GetComponent<AudioSource>();
        if (!source) source = Object().AddComponent<AudioSource>();
        cacheAudioSource.Reset(source);
        // The setter decides when its source plays: a source after it on the object would
        // otherwise start itself in its own enable, playOnAwake or not.
        source->playOnEnable = false;
        // Clearing the flag does not end a sound that has already begun, so a source enabled
        // before this component is stopped as well.
        source->Stop();
    }
    // Comes after the binding: in source mode Play returns silently while the reference is null.
    if (playOnAwake) Play();
}

void AudioSourceSetter::Play() {
    // An empty or unloadable pick falls back to the source's own clip rather than drawing again.
    const AssetPath* picked = nullptr;
    if (!randomClips.empty()) {
        const AssetPath& entry =
            randomClips[static_cast<size_t>(Random::Range(0, static_cast<int>(randomClips.size())))];
        if (AudioClips::Find(entry.path)) picked = &entry;
    }
    const float volume = AudioManager::GetVolumeLevel(SettingId());
    if (playMode == PlayMode::PlayClipAtPoint) {
        // This mode has no source whose clip could stand in, so a failed pick is silent.
        if (picked) AudioSource::PlayClipAtPoint(*picked, GetTransform().Position(), volume);
        return;
    }
    AudioSource* source = cacheAudioSource.Get();
    if (!source) return;
    // The pick stays in the source as its clip, and a later Play whose own pick fails plays it
    // again.
    if (picked) source->clip = *picked;
    if (!AudioClips::Find(source->clip.path)) return;
    source->volume = volume;
    source->Play();
}

void AudioSourceSetter::OnFrame() {
    if (playMode != PlayMode::PlayClipAtAudioSource) return;
    if (AudioSource* source = cacheAudioSource.Get())
        source->volume = AudioManager::GetVolumeLevel(SettingId());
}

}  // namespace arena
