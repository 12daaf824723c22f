#pragma once
// SdlMixerAudio: the client's sound device, an AudioBackend over SDL_mixer. The engine's mixer has
// already worked out each voice's final gain (source volume, channel levels, distance); this
// only plays samples at that gain on an SDL_mixer channel, and pans placed voices left or right of
// the listener. Clips are converted to the device's format once per clip and pitch and kept.
//
// When no device opens (a machine without sound, SDL_AUDIODRIVER naming none) the backend stays
// closed and every call does nothing, so the client plays on in silence. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/audio/audio_backend.h"

struct Mix_Chunk;

namespace arena {

/// Left and right gains (0-255, SDL_mixer's panning) of a voice at `position` heard from a
/// listener at `listenerPosition` facing `listenerRotation`: full on both sides ahead, behind or
/// on the listener, the far side lowered for a voice off to one side, by `spatialBlend` (0-1).
std::pair<uint8_t, uint8_t> StereoPan(Vector3 listenerPosition, Quaternion listenerRotation, Vector3 position,
                                      float spatialBlend);

class SdlMixerAudio final : public AudioBackend {
public:
    /// Voices that can sound at once; a voice started while all are busy is dropped.
    static constexpr int kChannelCount = 32;

    /// Opens the default sound device; on failure logs one warning and stays closed.
    SdlMixerAudio();
    ~SdlMixerAudio() override;
    SdlMixerAudio(const SdlMixerAudio&) = delete;
    SdlMixerAudio& operator=(const SdlMixerAudio&) = delete;

    bool IsOpen() const { return open; }
    /// The channel sounding `id`; -1 when it is not playing (ended, stopped, dropped).
    int ChannelOf(VoiceId id) const;
    /// SDL_mixer's volume (0-128) of the channel sounding `id`; -1 when it is not playing.
    int VolumeOf(VoiceId id) const;
    /// Converted clips kept for reuse.
    size_t CachedChunkCount() const { return chunks.size(); }

    void Play(VoiceId id, const VoiceStart& voice) override;
    void UpdateVoice(VoiceId id, float volume, Vector3 position) override;
    void Stop(VoiceId id) override;
    void UpdateListener(Vector3 position, Quaternion rotation) override;

private:
    struct Chunk {
        AudioClipPtr clip;  ///< keeps the clip (and so the cache key) alive
        std::vector<uint8_t> bytes;
        Mix_Chunk* chunk = nullptr;
    };
    struct Channel {
        VoiceId voice = 0;
        float spatialBlend = 0;
        Vector3 position;
    };

    Mix_Chunk* ChunkFor(const AudioClipPtr& clip, float pitch);
    void Pan(int channel);

    bool open = false;
    int deviceRate = 0;
    uint16_t deviceFormat = 0;
    int deviceChannels = 0;
    std::map<std::pair<const AudioClip*, int>, std::unique_ptr<Chunk>>
        chunks;  ///< by clip and pitch in 1/100
    std::vector<Channel> channels;
    std::unordered_map<VoiceId, int> channelOf;
    Vector3 listenerPosition;
    Quaternion listenerRotation;
    bool warnedBusy = false;
};

}  // namespace arena
