/*
 * Keeps a table of playing voices and tells the backend about them only when something changes.
 * StartVoice works out a voice's gain, records it and starts it; Mix, run from the Render step of
 * the frame, drops voices that ran out or lost their source and evaluates the rest again. All of
 * it shares one State, so a new master or channel level reaches running voices at the next Mix,
 * not at once.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/app/frame_loop.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/base/log.h"
#include "engine/base/static_reset.h"
#include "engine/base/time.h"
#include "engine/scene/transform.h"

namespace arena {

// The mixer's slot in the frame: after every hook of the frame has set volumes and positions.
class AudioSystem final : public EngineSystem {
public:
    void Render() override { Audio::Mix(); }
};

namespace {

struct Voice {
    VoiceRequest request;
    bool hasSource = false;  ///< started for a source (which may be gone since)
    double endTime = 0;      ///< unscaled time the clip runs out (non-looping voices)
    // This and sentPosition are what the backend was last told; Mix compares against them to skip
    // needless updates.
    float sentVolume = 0;
    Vector3 sentPosition;
};

struct State {
    std::unique_ptr<AudioBackend> backend = std::make_unique<SilentAudioBackend>();
    float master = 1;
    std::map<std::string, float, std::less<>> channels;
    std::map<VoiceId, Voice> voices;  // id order, so backends see a stable call order
    // Starts at 1 because StartVoice returns 0 when there is no clip to play.
    VoiceId nextId = 1;
    Ref<AudioListener> listener;
    bool listenerSent = false;
    Vector3 listenerPosition;
    Quaternion listenerRotation;
};

// Built on first use, so callers need not care about the order of static initialization.
State& S() {
    static State state;
    return state;
}

AudioSystem& System() {
    static AudioSystem system;
    return system;
}

// Voices stop when their sources are disabled, so the mixer outlives the world.
[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { Audio::ResetForTests(); });

float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}
// Non-finite values are replaced before the clamp, which would let NaN through. Infinity therefore
// gives 0, not 1.
float Level01(float v) {
    return std::clamp(Finite(v, 0), 0.0f, 1.0f);
}

// NaN fails the comparison, so it falls back to kMinPitch just like infinity and anything too low.
// StartVoice divides by the result.
float Pitch(float pitch) {
    return pitch > Audio::kMinPitch && std::isfinite(pitch) ? pitch : Audio::kMinPitch;
}

// The voice's final gain and position from its source (if any) and the listener.
void Evaluate(const Voice& v, float& volume, Vector3& position) {
    const VoiceRequest& r = v.request;
    float gain = Finite(r.volume, 0);
    float blend = r.spatialBlend, minD = r.minDistance, maxD = r.maxDistance;
    std::string_view channel = r.channel;
    position = r.position;
    // A live source overrides the request's blend, distances, channel and position, while its
    // volume multiplies the request's. Once the source is gone, the request's own values apply.
    if (const AudioSource* s = r.source.Get()) {
        gain *= s->mute ? 0.0f : Level01(s->volume);
        blend = s->spatialBlend;
        minD = s->minDistance;
        maxD = s->maxDistance;
        channel = s->channel;
        position = s->GetTransform().Position();
    }
    // Without a listener there is no distance to measure, so nothing is attenuated.
    float distanceGain = 1;
    if (const AudioListener* l = S().listener.Get())
        distanceGain =
            Audio::SpatialGain(Vector3::Distance(position, l->GetTransform().Position()), blend, minD, maxD);
    // Request 0.5, source 0.8, master 0.5, channel 1 and distance gain 0.5 give 0.1. The request's
    // volume has no upper limit here, so the result may exceed 1.
    volume = std::max(0.0f, gain) * S().master * Audio::ChannelVolume(channel) * distanceGain;
}

}  // namespace

void Audio::SetBackend(std::unique_ptr<AudioBackend> backend) {
    State& s = S();
    s.backend = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
    // Old voices are forgotten without Stop calls, as the backend that played them is already
    // replaced. nextId runs on, so their ids do not come to mean new voices.
    s.voices.clear();
    // Makes the next Mix send the listener to the new backend even if it has not moved.
    s.listenerSent = false;
}

AudioBackend& Audio::Backend() {
    return *S().backend;
}

float Audio::MasterVolume() {
    return S().master;
}

void Audio::SetMasterVolume(float level) {
    if (!std::isfinite(level)) {
        Log::Warning("[Audio] refused a non-finite master volume");
        return;
    }
    S().master = Level01(level);
}

float Audio::ChannelVolume(std::string_view channel) {
    const State& s = S();
    auto it = s.channels.find(channel);
    return it == s.channels.end() ? 1.0f : it->second;
}

void Audio::SetChannelVolume(std::string_view channel, float level) {
    if (!std::isfinite(level)) {
        Log::Warning("[Audio] refused a non-finite volume for channel '{}'", channel);
        return;
    }
    // The unnamed channel never gets an entry, so ChannelVolume gives 1 for it.
    if (channel.empty()) return;
    S().channels.insert_or_assign(std::string(channel), Level01(level));
}

VoiceId Audio::StartVoice(const VoiceRequest& request) {
    if (!request.clip) return 0;
    State& s = S();
    FrameLoop::AddSystem(&System());
    Voice v;
    v.request = request;
    v.request.pitch = Pitch(request.pitch);
    // A lost source and one that was never set both read as null later; this flag lets Mix stop
    // only the former.
    v.hasSource = static_cast<bool>(request.source);
    // A clip of length 3 at pitch 1.5 ends 2 after now. Unscaled time keeps this right when game
    // time is slowed.
    v.endTime = Time::UnscaledTime() + request.clip->Length() / v.request.pitch;
    Evaluate(v, v.sentVolume, v.sentPosition);

    const VoiceId id = s.nextId++;
    VoiceStart start;
    start.clip = request.clip;
    start.volume = v.sentVolume;
    start.pitch = v.request.pitch;
    start.loop = request.loop;
    // The blend is sent only here; later changes on the source reach the backend through the
    // volume alone.
    start.spatialBlend = request.source ? request.source->spatialBlend : request.spatialBlend;
    start.position = v.sentPosition;
    s.voices.emplace(id, std::move(v));
    s.backend->Play(id, start);
    return id;
}

// Unknown, ended or already stopped ids are ignored, so stopping twice is harmless.
void Audio::StopVoice(VoiceId id) {
    State& s = S();
    auto it = s.voices.find(id);
    if (it == s.voices.end()) return;
    s.voices.erase(it);
    s.backend->Stop(id);
}

bool Audio::IsVoicePlaying(VoiceId id) {
    const State& s = S();
    auto it = s.voices.find(id);
    if (it == s.voices.end()) return false;
    // Goes by the clock, so this can turn false before Mix removes the voice; VoiceCount includes
    // it until then.
    return it->second.request.loop || Time::UnscaledTime() < it->second.endTime;
}

size_t Audio::VoiceCount() {
    return S().voices.size();
}

// With distances 2 to 10, distance 6 attenuates to 0.5, and blend 0.5 halves that effect: 0.5 +
// 0.5 * 0.5 = 0.75. If the maximum is not above the minimum, attenuation drops to 0 right past the
// minimum.
float Audio::SpatialGain(float distance, float spatialBlend, float minDistance, float maxDistance) {
    const float blend = Level01(spatialBlend);
    float attenuation = 1;
    if (distance > minDistance)
        attenuation = maxDistance > minDistance
                          ? std::clamp(1 - (distance - minDistance) / (maxDistance - minDistance), 0.0f, 1.0f)
                          : 0.0f;
    return (1 - blend) + blend * attenuation;
}

AudioListener* Audio::Listener() {
    return S().listener.Get();
}

void Audio::SetListener(AudioListener* listener) {
    S().listener.Reset(listener);
}

void Audio::ClearListener(AudioListener* listener) {
    // Only the current listener can clear itself, so one that leaves late does not remove its
    // successor.
    if (S().listener.Get() == listener) S().listener.Reset();
}

void Audio::Mix() {
    State& s = S();
    if (const AudioListener* l = s.listener.Get()) {
        const Transform& t = l->GetTransform();
        const Vector3 p = t.Position();
        const Quaternion q = t.Rotation();
        if (!s.listenerSent || !(p == s.listenerPosition) || !(q == s.listenerRotation)) {
            s.listenerSent = true;
            s.listenerPosition = p;
            s.listenerRotation = q;
            s.backend->UpdateListener(p, q);
        }
    }
    const double now = Time::UnscaledTime();
    for (auto it = s.voices.begin(); it != s.voices.end();) {
        Voice& v = it->second;
        if (!v.request.loop && now >= v.endTime) {
            it = s.voices.erase(it);  // ended by itself: the backend knows
            continue;
        }
        if (v.hasSource && !v.request.source) {
            // Copied first, because after the erase the iterator stands on the next voice.
            const VoiceId id = it->first;
            it = s.voices.erase(it);
            s.backend->Stop(id);
            continue;
        }
        float volume;
        Vector3 position;
        Evaluate(v, volume, position);
        if (volume != v.sentVolume || !(position == v.sentPosition)) {
            v.sentVolume = volume;
            v.sentPosition = position;
            s.backend->UpdateVoice(it->first, volume, position);
        }
        ++it;
    }
}

void Audio::ResetForTests() {
    // Also drops the backend for a silent one and restarts ids at 1, so ids from before must not
    // be kept.
    S() = State{};
}

}  // namespace arena
