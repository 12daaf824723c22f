#pragma once
// ButtonClickSound: the click of the Button on its object. The clip is the shipped click sound
// (AudioManager::ButtonClickSoundPath, found through the program's clip resolver); it plays at
// the main camera at full volume, whatever the channel settings say.

#include "engine/audio/audio_clip.h"
#include "engine/scene/scene_component.h"

namespace arena {

class ButtonClickSound : public SceneComponent {
    ARENA_OBJECT(ButtonClickSound, SceneComponent)
public:
    /// Plays the click at the main camera (else at the listener, else at the origin).
    void PlaySound();

protected:
    void OnStart() override;

private:
    AudioClipPtr _audioClip;
};

}  // namespace arena
