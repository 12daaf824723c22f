/*
 * Turns a source's settings into voice requests for Audio and remembers the returned ids. Play
 * replaces the main voice, while one-shots gather beside it in their own list; both kinds carry
 * the source, so the mixer can follow it. Disabling goes through Stop, which ends every voice
 * recorded here. Point sounds carry no source and are not recorded.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/audio/audio_clips.h"
#include "engine/scene/ref_fields.h"

namespace arena {

void AudioSource::Describe(Fields<AudioSource>& f) {
    f("clip", &AudioSource::clip)("volume", &AudioSource::volume)("pitch", &AudioSource::pitch);
    f("loop", &AudioSource::loop)("playOnEnable", &AudioSource::playOnEnable);
    f("spatialBlend", &AudioSource::spatialBlend)("minDistance", &AudioSource::minDistance);
    f("maxDistance", &AudioSource::maxDistance)("mute", &AudioSource::mute)("channel", &AudioSource::channel);
}

ARENA_REGISTER(AudioSource)

void AudioSource::Play() {
    // The old voice ends before the checks below, so Play on a disabled source or without a clip
    // leaves the main voice silent.
    if (mainVoice) Audio::StopVoice(mainVoice);
    mainVoice = 0;
    // A voice of a disabled source would never be stopped by OnDisable.
    if (!IsActiveAndEnabled()) return;
    AudioClipPtr c = AudioClips::Find(clip.path);
    if (!c) return;
    // The request's volume stays 1 because the mixer multiplies it by the source's own volume.
    VoiceRequest r;
    r.clip = std::move(c);
    r.pitch = pitch;
    r.loop = loop;
    r.source.Reset(this);
    mainVoice = Audio::StartVoice(r);
}

void AudioSource::Stop() {
    if (mainVoice) Audio::StopVoice(mainVoice);
    mainVoice = 0;
    for (VoiceId id : oneShots) Audio::StopVoice(id);
    oneShots.clear();
}

bool AudioSource::IsPlaying() const {
    return mainVoice && Audio::IsVoicePlaying(mainVoice);
}

void AudioSource::PlayOneShot(const AssetPath& oneShotClip, float volumeScale) {
    PlayOneShot(AudioClips::Find(oneShotClip.path), volumeScale);
}

void AudioSource::PlayOneShot(AudioClipPtr oneShotClip, float volumeScale) {
    if (!oneShotClip || !IsActiveAndEnabled()) return;
    // Forget the ones that ran out, so a source firing all match keeps a short list.
    std::erase_if(oneShots, [](VoiceId id) { return !Audio::IsVoicePlaying(id); });
    VoiceRequest r;
    r.clip = std::move(oneShotClip);
    // A scale of 0.5 on a source at volume 0.8 gives 0.4 before levels and distance.
    r.volume = volumeScale;
    r.pitch = pitch;
    r.source.Reset(this);
    if (VoiceId id = Audio::StartVoice(r)) oneShots.push_back(id);
}

VoiceId AudioSource::PlayClipAtPoint(const AssetPath& pointClip, Vector3 position, float volume,
                                     std::string_view channel) {
    return PlayClipAtPoint(AudioClips::Find(pointClip.path), position, volume, channel);
}

VoiceId AudioSource::PlayClipAtPoint(AudioClipPtr pointClip, Vector3 position, float volume,
                                     std::string_view channel) {
    // With no source, the request's default distance settings apply, and disabling a source does
    // not stop this voice.
    VoiceRequest r;
    r.clip = std::move(pointClip);
    r.volume = volume;
    r.position = position;
    r.channel = std::string(channel);
    return Audio::StartVoice(r);
}

void AudioSource::OnEnable() {
    if (playOnEnable) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

}  // namespace arena
