#include "src/audio/audio_manager.h"

#include "engine/app/application.h"
#include "src/core/singleton.h"
#include "src/core/static_reset.h"

namespace arena {

ARENA_REGISTER(AudioManager)

namespace {
SingletonSlot<AudioManager> slot;
const bool resetRegistered = StaticResets::Add([] { slot.Reset(); });
}  // namespace

AudioManager* AudioManager::Singleton() {
    return slot.Get();
}

void AudioManager::OnCreate() {
    if (!slot.Claim(this)) return;
    Object().SetSurviveSceneLoads();
    for (const AudioSetting* s :
         {&masterVolumeSetting, &bgmVolumeSetting, &sfxVolumeSetting, &ambientVolumeSetting})
        volumeSettings[s->id] = *s;
    for (const AudioSetting& s : otherVolumeSettings) volumeSettings[s.id] = s;
}

AudioSetting* AudioManager::Find(const std::string& id) {
    AudioManager* manager = Singleton();
    if (!manager) return nullptr;
    auto it = manager->volumeSettings.find(id);
    return it == manager->volumeSettings.end() ? nullptr : &it->second;
}

void AudioManager::SetVolumeIsOn(const std::string& id, bool isOn) {
    if (AudioSetting* s = Find(id)) s->SetIsOn(isOn);
}

bool AudioManager::GetVolumeIsOn(const std::string& id) {
    const AudioSetting* s = Find(id);
    return s && s->IsOn();
}

void AudioManager::SetVolumeLevel(const std::string& id, float level) {
    if (AudioSetting* s = Find(id)) s->SetLevel(level);
}

float AudioManager::GetVolumeLevel(const std::string& id) {
    if (Application::IsHeadless()) return 0;  // a dedicated server plays nothing
    const AudioSetting* s = Find(id);
    return s ? s->Level() : 0.0f;
}

}  // namespace arena
