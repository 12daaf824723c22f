#include "src/audio/audio_slider.h"

#include "engine/base/log.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/slider.h"

namespace arena {

ARENA_REGISTER(AudioSlider)

void AudioSlider::OnCreate() {
    slider.Reset(GetComponent<Slider>());
    Slider* s = slider.Get();
    if (!s) {
        Log::Warning("[AudioSlider] '{}' has no Slider to bind", Object().Name());
        return;
    }
    // The range first: clamping the authored value into it is not the player's choice.
    s->SetMinValue(0);
    s->SetMaxValue(1);
    s->onValueChanged.Remove(this, &AudioSlider::OnValueChanged);
    s->onValueChanged.Add(this, &AudioSlider::OnValueChanged);
}

void AudioSlider::OnEnable() {
    // Without notifying: showing 0 for a channel that is off must not overwrite its stored level.
    if (Slider* s = slider.Get()) s->SetValueWithoutNotify(AudioManager::GetVolumeLevel(SettingId()));
}

void AudioSlider::OnValueChanged(float value) {
    AudioManager::SetVolumeLevel(SettingId(), value);
}

}  // namespace arena
