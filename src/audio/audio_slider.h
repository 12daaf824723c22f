#pragma once
// AudioSlider: binds the Slider on its object (range 0-1) to its channel's level. Enabling it
// shows the level as heard (0 while the channel is off); moving it stores the level at once.

#include "engine/scene/ref.h"
#include "src/audio/audio_component.h"

namespace arena {

class Slider;

class AudioSlider : public AudioComponent {
    ARENA_OBJECT(AudioSlider, AudioComponent)
public:
    /// The slider on the same object, found when created; null when there is none.
    Slider* GetSlider() const { return slider.Get(); }

protected:
    void OnCreate() override;
    void OnEnable() override;

private:
    void OnValueChanged(float value);
    Ref<Slider> slider;
};

}  // namespace arena
