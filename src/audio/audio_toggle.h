#pragma once
// AudioToggle: binds the Toggle on its object to its channel's on/off switch. Enabling it shows
// the stored state; a change of the toggle is stored at once.

#include "engine/scene/ref.h"
#include "src/audio/audio_component.h"

namespace arena {

class Toggle;

class AudioToggle : public AudioComponent {
    ARENA_OBJECT(AudioToggle, AudioComponent)
public:
    /// The toggle on the same object, found when created; null when there is none.
    Toggle* GetToggle() const { return toggle.Get(); }

protected:
    void OnCreate() override;
    void OnEnable() override;

private:
    void OnValueChanged(bool isOn);
    Ref<Toggle> toggle;
};

}  // namespace arena
