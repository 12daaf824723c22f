/*
 * Turns each call the mixer makes into one Call record appended to a single list, so the order
 * across all kinds of call is kept. Fields that a kind does not use stay at their Call defaults.
 */
#include "engine/audio/audio_backend.h"

namespace arena {

void RecordingAudioBackend::Play(VoiceId id, const VoiceStart& v) {
    Call c;
    c.kind = Kind::Play;
    c.id = id;
    // Only the path is copied, so a recorded call does not keep the clip alive; a null clip is
    // recorded as an empty path.
    c.clipPath = v.clip ? v.clip->Path() : std::string();
    c.volume = v.volume;
    c.pitch = v.pitch;
    c.loop = v.loop;
    c.spatialBlend = v.spatialBlend;
    c.position = v.position;
    calls.push_back(std::move(c));
}

void RecordingAudioBackend::UpdateVoice(VoiceId id, float volume, Vector3 position) {
    Call c;
    c.kind = Kind::Update;
    c.id = id;
    c.volume = volume;
    c.position = position;
    calls.push_back(std::move(c));
}

void RecordingAudioBackend::Stop(VoiceId id) {
    Call c;
    c.kind = Kind::Stop;
    c.id = id;
    calls.push_back(std::move(c));
}

void RecordingAudioBackend::UpdateListener(Vector3 position, Quaternion rotation) {
    Call c;
    c.kind = Kind::Listener;
    c.position = position;
    c.rotation = rotation;
    calls.push_back(std::move(c));
}

std::vector<RecordingAudioBackend::Call> RecordingAudioBackend::Of(Kind kind) const {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.kind == kind) out.push_back(c);
    return out;
}

}  // namespace arena
