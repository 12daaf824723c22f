/*
 * Offers this listener to the mixer when it is enabled and withdraws it when it is disabled.
 */
#include "engine/audio/audio_listener.h"

#include "engine/audio/audio.h"
#include "engine/scene/ref_fields.h"

namespace arena {

void AudioListener::Describe(Fields<AudioListener>&) {}

ARENA_REGISTER(AudioListener)

void AudioListener::OnEnable() {
    Audio::SetListener(this);
}
void AudioListener::OnDisable() {
    Audio::ClearListener(this);
}

}  // namespace arena
