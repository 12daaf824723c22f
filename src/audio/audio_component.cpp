#include "src/audio/audio_component.h"

#include "engine/scene/ref_fields.h"

namespace arena {

void AudioComponent::Describe(Fields<AudioComponent>& f) {
    f("settingType", &AudioComponent::type)("otherSettingId", &AudioComponent::otherSettingId);
}

ARENA_REGISTER(AudioComponent)

std::string AudioComponent::SettingId() const {
    const AudioManager* m = AudioManager::Singleton();
    switch (type) {
        case AudioComponentSettingType::MASTER:
            // With no live manager, the literal equals the id this setting is constructed with, so
            // the answer stays the same.
            return m ? m->masterVolumeSetting.id : "MASTER";
        case AudioComponentSettingType::BGM:
            return m ? m->bgmVolumeSetting.id : "BGM";
        case AudioComponentSettingType::SFX:
            return m ? m->sfxVolumeSetting.id : "SFX";
        case AudioComponentSettingType::AMBIENT:
            return m ? m->ambientVolumeSetting.id : "AMBIENT";
        default:
            return otherSettingId;
    }
}

}  // namespace arena
