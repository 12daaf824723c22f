#pragma once
// AudioBackend: what actually makes sound. The engine decides every voice's volume (source
// volume, channel levels, distance to the listener) and tells the backend; the backend only plays
// samples. The client's device backend comes later; headless programs and the server keep the
// silent one. Calls come from the main thread, in the frame loop's render slot or from game code
// playing a sound. A backend must accept updates and stops for voices that already ended by
// themselves (a non-looping voice ends when its clip does).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/base/quaternion.h"
#include "engine/base/vector.h"

namespace arena {

/// A playing sound; ids are never reused within a run. 0 is none.
using VoiceId = uint32_t;

struct VoiceStart {
    AudioClipPtr clip;  ///< never null
    float volume = 1;   ///< final gain, 0-1
    float pitch = 1;    ///< playback rate, > 0
    bool loop = false;
    float spatialBlend = 0;  ///< 0 plain stereo, 1 placed at `position` (for panning)
    Vector3 position;        ///< world position
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void Play(VoiceId id, const VoiceStart& voice) = 0;
    /// The voice's final gain or position changed.
    virtual void UpdateVoice(VoiceId id, float volume, Vector3 position) = 0;
    virtual void Stop(VoiceId id) = 0;
    virtual void UpdateListener(Vector3 position, Quaternion rotation) = 0;
};

/// Plays nothing.
class SilentAudioBackend final : public AudioBackend {
public:
    void Play(VoiceId, const VoiceStart&) override {}
    void UpdateVoice(VoiceId, float, Vector3) override {}
    void Stop(VoiceId) override {}
    void UpdateListener(Vector3, Quaternion) override {}
};

/// Notes every call, for tests and diagnostics.
class RecordingAudioBackend final : public AudioBackend {
public:
    enum class Kind { Play, Update, Stop, Listener };
    struct Call {
        Kind kind = Kind::Play;
        VoiceId id = 0;          ///< 0 for Listener
        std::string clipPath;    ///< Play only
        float volume = 0;        ///< Play, Update
        float pitch = 1;         ///< Play
        bool loop = false;       ///< Play
        float spatialBlend = 0;  ///< Play
        Vector3 position;        ///< Play, Update, Listener
        Quaternion rotation;     ///< Listener
    };

    void Play(VoiceId id, const VoiceStart& v) override;
    void UpdateVoice(VoiceId id, float volume, Vector3 position) override;
    void Stop(VoiceId id) override;
    void UpdateListener(Vector3 position, Quaternion rotation) override;

    const std::vector<Call>& Calls() const { return calls; }
    /// The calls of one kind, in order.
    std::vector<Call> Of(Kind kind) const;
    void Clear() { calls.clear(); }

private:
    std::vector<Call> calls;
};

}  // namespace arena
