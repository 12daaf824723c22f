#include "src/audio/audio_manager.h"

#include <array>

#include "engine/app/application.h"
#include "engine/scene/ref_fields.h"
#include "src/core/singleton.h"
#include "src/core/static_reset.h"

namespace arena {

void AudioManager::Describe(Fields<AudioManager>& f) {
    f("otherVolumeSettings", &AudioManager::otherVolumeSettings);
}

ARENA_REGISTER(AudioManager)

namespace {
// The order must match the enumerator values 0 to 4, and OTHER must stay last because out-of-range
// values take back().
constexpr std::array<std::string_view, 5> kSettingTypeNames = {"MASTER", "BGM", "SFX", "AMBIENT", "OTHER"};

SingletonSlot<AudioManager> slot;
const bool resetRegistered = StaticResets::Add([] { slot.Reset(); });
}  // namespace

// The position found becomes the enum value, so "SFX" in kSettingTypeNames gives 2. On failure out
// keeps its old value.
bool detail::ReadAudioEnumName(int32_t& out, const Json& j, ReadContext& ctx,
                               std::span<const std::string_view> names, const char* what) {
    if (j.is_string()) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == j.get_ref<const std::string&>()) {
                out = static_cast<int32_t>(i);
                return true;
            }
        }
    }
    std::string list;
    for (std::string_view n : names) list += (list.empty() ? "" : ", ") + std::string(n);
    ctx.Error(std::string("expected ") + what + " (" + list + "), got " +
              (j.is_string() ? "'" + j.get<std::string>() + "'" : detail::JsonTypeName(j)));
    return false;
}

std::string_view AudioComponentSettingTypeName(AudioComponentSettingType type) {
    // A negative value turns into a huge size_t, so the single upper bound check covers both ends.
    const auto i = static_cast<size_t>(type);
    return i < kSettingTypeNames.size() ? kSettingTypeNames[i] : kSettingTypeNames.back();
}

void FieldTraits<AudioComponentSettingType>::Write(const AudioComponentSettingType& v, Json& j) {
    j = std::string(AudioComponentSettingTypeName(v));
}

bool FieldTraits<AudioComponentSettingType>::Read(AudioComponentSettingType& out, const Json& j,
                                                  ReadContext& ctx) {
    int32_t v = 0;
    if (!detail::ReadAudioEnumName(v, j, ctx, kSettingTypeNames, "a volume channel")) return false;
    out = static_cast<AudioComponentSettingType>(v);
    return true;
}

AudioManager* AudioManager::Singleton() {
    return slot.Get();
}

void AudioManager::OnCreate() {
    // A refused copy leaves here, before it can mark itself to survive loads or fill a map.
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
    // The pointer refers into the map itself; inserting other channels does not invalidate it.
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
