/*
 * Ties a button's click to a one-shot sound. OnStart subscribes and looks the clip up once; each
 * click then plays that clip at a position worked out anew, so it follows a moving camera.
 */
#include "src/audio/button_click_sound.h"

#include "engine/audio/audio.h"
#include "engine/audio/audio_clips.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/base/log.h"
#include "engine/render/camera.h"
#include "engine/render/render_registry.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/button.h"
#include "src/audio/audio_manager.h"

namespace arena {

ARENA_REGISTER(ButtonClickSound)

void ButtonClickSound::OnStart() {
    if (Button* button = GetComponent<Button>())
        button->onClick.Add(this, &ButtonClickSound::PlaySound);
    else
        Log::Warning("[ButtonClickSound] '{}' has no Button to sound", Object().Name());
    // Found even when there is no Button, so a direct call of PlaySound() still has its clip.
    _audioClip = AudioClips::Find(AudioManager::ButtonClickSoundPath);
}

void ButtonClickSound::PlaySound() {
    // The lookup is not repeated here: a clip not found in OnStart keeps the button silent.
    if (!_audioClip) return;
    // At the ear, so distance takes nothing off the full volume.
    Vector3 at;
    if (const Camera* camera = RenderRegistry::MainCamera())
        at = camera->GetTransform().Position();
    else if (const AudioListener* listener = Audio::Listener())
        at = listener->GetTransform().Position();
    AudioSource::PlayClipAtPoint(_audioClip, at, 1.0f);
}

}  // namespace arena
