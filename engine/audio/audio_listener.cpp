/*
 * Registers the listener component and passes its enable and disable events to Audio.
 */
#include "engine/audio/audio_listener.h"

#include "engine/audio/audio.h"

namespace arena {

ARENA_REGISTER(AudioListener)

void AudioListener::OnEnable() {
    Audio::SetListener(this);
}
void AudioListener::OnDisable() {
    Audio::ClearListener(this);
}

}  // namespace arena
