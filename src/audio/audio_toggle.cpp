#include "src/audio/audio_toggle.h"

#include "engine/base/log.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/toggle.h"

namespace arena {

ARENA_REGISTER(AudioToggle)

void AudioToggle::OnCreate() {
    toggle.Reset(GetComponent<Toggle>());
    Toggle* t = toggle.Get();
    if (!t) {
        Log::Warning("[AudioToggle] '{}' has no Toggle to bind", Object().Name());
        return;
    }
    t->onValueChanged.Remove(this, &AudioToggle::OnValueChanged);
    t->onValueChanged.Add(this, &AudioToggle::OnValueChanged);
}

void AudioToggle::OnEnable() {
    // Showing the stored state is not a change by the player: nothing to write back.
    if (Toggle* t = toggle.Get()) t->SetIsOnWithoutNotify(AudioManager::GetVolumeIsOn(SettingId()));
}

void AudioToggle::OnValueChanged(bool isOn) {
    AudioManager::SetVolumeIsOn(SettingId(), isOn);
}

}  // namespace arena
