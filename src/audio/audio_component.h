#pragma once
// AudioComponent: the base of the components that belong to one volume channel (a sound's
// setter, a settings screen's toggle and slider). The channel is one of the manager's four, or
// an authored id for OTHER.

#include <string>

#include "engine/scene/scene_component.h"
#include "src/audio/audio_manager.h"

namespace arena {

class AudioComponent : public SceneComponent {
    ARENA_OBJECT(AudioComponent, SceneComponent)
public:
    /// Authored as "settingType": a component's "type" key names the component itself.
    AudioComponentSettingType type = AudioComponentSettingType::MASTER;
    std::string otherSettingId;  ///< the channel for OTHER (and any value outside the four)

    /// The id of the channel: the manager's setting of the type, or otherSettingId.
    std::string SettingId() const;

    static void Describe(Fields<AudioComponent>& f);
};

}  // namespace arena
