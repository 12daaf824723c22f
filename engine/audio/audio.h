#pragma once
// Audio: the process-wide mixer between sound-making components and the backend. It owns the
// current backend (silent unless a program or test sets another), the master and channel
// levels, and every playing voice. Each frame, in the frame loop's render slot (after every
// OnFrame and OnLateFrame), it ends voices whose clip has run out, sends the listener's pose and
// sends each voice whose final gain or position changed, so a volume set during a frame is heard
// from that frame on. Main thread only.
//
// A voice's final gain = its volume (a source's volume times the one-shot scale, or a point
// sound's volume), 0 while its source is muted, times the master level, times its channel's level,
// times the distance gain (see SpatialGain). Channel levels are the game's to set (for example from
// its stored settings); a voice with no channel is scaled by the master level only.

#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio_backend.h"
#include "engine/scene/ref.h"

namespace arena {

class AudioSource;
class AudioListener;

/// What to play. A voice with a source follows the source every frame (its volume, mute, pitch
/// at start, spatial settings, channel and position); one without stays where it was started.
struct VoiceRequest {
    AudioClipPtr clip;
    float volume = 1;  ///< the voice's own scale, >= 0
    float pitch = 1;
    bool loop = false;
    Ref<AudioSource> source;
    // Used when there is no source:
    Vector3 position;
    float spatialBlend = 1;   ///< 0 plain, 1 fully by distance
    float minDistance = 1;    ///< metres of full volume
    float maxDistance = 500;  ///< metres where the volume reaches 0
    std::string channel;      ///< "" for none
};

class Audio {
public:
    Audio() = delete;

    /// Pitches at or below this (and non-finite ones) play at this rate.
    static constexpr float kMinPitch = 0.01f;

    /// Replaces the backend; null puts the silent one back. Voices playing on the old backend are
    /// forgotten (it is destroyed with them).
    static void SetBackend(std::unique_ptr<AudioBackend> backend);
    static AudioBackend& Backend();

    /// The level every voice is scaled by, 0-1 (1 at start-up).
    static float MasterVolume();
    static void SetMasterVolume(float level);
    /// A named channel's level, 0-1; 1 for a channel never set and for "".
    static float ChannelVolume(std::string_view channel);
    /// Sets a channel's level (clamped to 0-1; a non-finite level is refused with a warning).
    static void SetChannelVolume(std::string_view channel, float level);

    /// Starts a voice; 0 (and nothing played) without a clip.
    static VoiceId StartVoice(const VoiceRequest& request);
    static void StopVoice(VoiceId id);
    /// Looping, or started less than clip length / pitch seconds of unscaled time ago.
    static bool IsVoicePlaying(VoiceId id);
    /// Voices the mixer still tracks (finished ones go in the next render slot).
    static size_t VoiceCount();

    /// The gain for a sound `distance` metres from the listener: 1 up to minDistance, falling
    /// linearly to 0 at maxDistance, blended with 1 by (1 - spatialBlend).
    static float SpatialGain(float distance, float spatialBlend, float minDistance, float maxDistance);

    /// The listener the gains are measured from; null when none is enabled (then every voice is
    /// heard at full distance gain).
    static AudioListener* Listener();

    /// Silent backend, levels at 1, no voices, no listener.
    static void ResetForTests();

private:
    friend class AudioListener;
    friend class AudioSystem;
    static void SetListener(AudioListener* listener);
    static void ClearListener(AudioListener* listener);
    static void Mix();
};

}  // namespace arena
