/*
 * Plays voices by id on a fixed set of SDL_mixer channels. Play gets a converted chunk from
 * ChunkFor, takes the first idle channel and records the pairing in two tables: channels, by
 * channel index, and channelOf, by voice id. Neither table is updated when a sound ends by itself,
 * so ChannelOf asks the mixer before UpdateVoice or Stop acts on an entry. Pan recomputes the
 * stereo gains from the stored listener and voice positions whenever either is updated.
 */
#include "engine/platform/sdl/sdl_mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/log.h"

namespace arena {

// Projects the unit direction to the voice onto the listener's right axis and scales it by the
// blend. A voice directly to the right at blend 0.5 gives side 0.5: the right ear stays at 255 and
// the left gets 1 - 0.5 * 0.7 = 0.65, or 166.
std::pair<uint8_t, uint8_t> StereoPan(Vector3 listenerPosition, Quaternion listenerRotation, Vector3 position,
                                      float spatialBlend) {
    const Vector3 offset = position - listenerPosition;
    const float distance = offset.Magnitude();
    // A voice on top of the listener has no direction to divide out; the negated test also sends a
    // NaN blend here.
    if (distance < 1e-4f || !(spatialBlend > 0)) return {255, 255};
    const Vector3 right = listenerRotation * Vector3::Right();
    // -1 fully left, 1 fully right; the far ear keeps a floor so nothing vanishes from one side.
    const float side =
        std::clamp(Vector3::Dot(offset / distance, right), -1.0f, 1.0f) * std::min(spatialBlend, 1.0f);
    constexpr float kFarEarFloor = 0.3f;
    const auto gain = [&](float towards) {
        const float g = towards >= 0 ? 1.0f : 1.0f + towards * (1.0f - kFarEarFloor);
        return static_cast<uint8_t>(std::lround(255 * g));
    };
    return {gain(-side), gain(side)};
}

SdlMixerAudio::SdlMixerAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning("[SdlMixerAudio] no sound: {}", SDL_GetError());
        return;
    }
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::Warning("[SdlMixerAudio] no sound device opened: {}", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_QuerySpec(&deviceRate, &deviceFormat, &deviceChannels);
    Mix_AllocateChannels(kChannelCount);
    channels.resize(kChannelCount);
    // Set last, so the destructor closes the mixer only if everything above succeeded.
    open = true;
    Log::Info("[SdlMixerAudio] sound on {} ({} Hz, {} channels)", SDL_GetCurrentAudioDriver(), deviceRate,
              deviceChannels);
}

SdlMixerAudio::~SdlMixerAudio() {
    if (!open) return;
    // Chunks may be freed only once no channel plays them.
    Mix_HaltChannel(-1);
    for (auto& [key, c] : chunks) Mix_FreeChunk(c->chunk);
    chunks.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlMixerAudio::ChannelOf(VoiceId id) const {
    const auto it = channelOf.find(id);
    if (it == channelOf.end()) return -1;
    const int ch = it->second;
    // The entry may be out of date: the sound may have ended, or another voice may have taken the
    // channel.
    return channels[ch].voice == id && Mix_Playing(ch) != 0 ? ch : -1;
}

int SdlMixerAudio::VolumeOf(VoiceId id) const {
    const int ch = ChannelOf(id);
    return ch < 0 ? -1 : Mix_Volume(ch, -1);
}

// Returns the kept chunk for this clip and pitch, converting on first use. Pitch 1.5 gives key
// 150, so a 44100 Hz clip is treated as 66150 Hz; on a 44100 Hz device it shrinks to two thirds as
// many frames and sounds shorter and higher. Failures return null and are not kept.
Mix_Chunk* SdlMixerAudio::ChunkFor(const AudioClipPtr& clip, float pitch) {
    // Pitch is a change of rate: the clip is converted as if recorded at rate x pitch.
    const int pitchKey = std::max(1, static_cast<int>(std::lround(pitch * 100)));
    const auto key = std::make_pair(clip.get(), pitchKey);
    if (const auto it = chunks.find(key); it != chunks.end()) return it->second->chunk;

    const int sourceRate = std::max(1, clip->SampleRate() * pitchKey / 100);
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip->Channels()), sourceRate, deviceFormat,
                          static_cast<Uint8>(deviceChannels), deviceRate) < 0) {
        Log::Warning("[SdlMixerAudio] cannot convert {}: {}", clip->Path(), SDL_GetError());
        return nullptr;
    }
    auto c = std::make_unique<Chunk>();
    c->clip = clip;
    const size_t length = clip->Samples().size() * sizeof(int16_t);
    // SDL converts in place and may need len_mult times the input size while working.
    c->bytes.resize(length * static_cast<size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(c->bytes.data(), clip->Samples().data(), length);
    cvt.buf = c->bytes.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed != 0 && SDL_ConvertAudio(&cvt) != 0) {
        Log::Warning("[SdlMixerAudio] cannot convert {}: {}", clip->Path(), SDL_GetError());
        return nullptr;
    }
    c->bytes.resize(static_cast<size_t>(cvt.needed != 0 ? cvt.len_cvt : cvt.len));
    // The chunk points into bytes without copying, so the buffer must not be reallocated from here
    // on and must live as long as the chunk.
    c->chunk = Mix_QuickLoad_RAW(c->bytes.data(), static_cast<Uint32>(c->bytes.size()));
    if (c->chunk == nullptr) {
        Log::Warning("[SdlMixerAudio] cannot load {}: {}", clip->Path(), Mix_GetError());
        return nullptr;
    }
    Mix_Chunk* chunk = c->chunk;
    chunks.emplace(key, std::move(c));
    return chunk;
}

void SdlMixerAudio::Play(VoiceId id, const VoiceStart& voice) {
    if (!open || voice.clip == nullptr || voice.clip->FrameCount() == 0) return;
    Mix_Chunk* chunk = ChunkFor(voice.clip, voice.pitch);
    if (chunk == nullptr) return;
    int ch = 0;
    while (ch < kChannelCount && Mix_Playing(ch) != 0) ++ch;
    if (ch == kChannelCount) {
        if (!warnedBusy) Log::Warning("[SdlMixerAudio] all {} channels busy; dropping sounds", kChannelCount);
        warnedBusy = true;
        return;
    }
    // The voice that ended on this channel is forgotten, so the table stays as small as the mixer.
    if (channels[ch].voice != 0) channelOf.erase(channels[ch].voice);
    channels[ch] = Channel{id, voice.spatialBlend, voice.position};
    channelOf[id] = ch;
    // Volume and panning are set before the channel starts, so the first samples already have
    // them; volume 0.5 becomes 64 of 128.
    Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(voice.volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    Pan(ch);
    if (Mix_PlayChannel(ch, chunk, voice.loop ? -1 : 0) < 0) {
        Log::Warning("[SdlMixerAudio] cannot play {}: {}", voice.clip->Path(), Mix_GetError());
        channels[ch] = Channel{};
        channelOf.erase(id);
    }
}

void SdlMixerAudio::UpdateVoice(VoiceId id, float volume, Vector3 position) {
    const int ch = ChannelOf(id);
    if (ch < 0) {
        channelOf.erase(id);
        return;
    }
    channels[ch].position = position;
    Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    Pan(ch);
}

void SdlMixerAudio::Stop(VoiceId id) {
    // Looked up before the erase, because ChannelOf finds the channel through that entry.
    const int ch = ChannelOf(id);
    channelOf.erase(id);
    if (ch < 0) return;
    Mix_HaltChannel(ch);
    channels[ch] = Channel{};
}

void SdlMixerAudio::UpdateListener(Vector3 position, Quaternion rotation) {
    listenerPosition = position;
    listenerRotation = rotation;
    if (!open) return;
    // Voices with no spatial blend are skipped, since their panning does not depend on the
    // listener.
    for (int ch = 0; ch < kChannelCount; ++ch)
        if (channels[ch].voice != 0 && channels[ch].spatialBlend > 0 && Mix_Playing(ch) != 0) Pan(ch);
}

void SdlMixerAudio::Pan(int ch) {
    const Channel& c = channels[ch];
    const auto [left, right] = StereoPan(listenerPosition, listenerRotation, c.position, c.spatialBlend);
    Mix_SetPanning(ch, left, right);
}

}  // namespace arena
