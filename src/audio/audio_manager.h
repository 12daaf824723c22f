#pragma once
// AudioManager: the volume channels of the whole run. One per process; it survives scene loads
// and a later copy destroys itself. The channel values live in the store (see AudioSetting).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/scene/scene_component.h"
#include "src/audio/audio_setting.h"

namespace arena {

/// The channel an audio component belongs to.
enum class AudioComponentSettingType : int32_t { MASTER = 0, BGM = 1, SFX = 2, AMBIENT = 3, OTHER = 4 };

namespace detail {
/// Reads one of `names` into `out` as its position; on anything else reports the names that may be
/// written there ("expected <what> (A, B), got ...").
bool ReadAudioEnumName(int32_t& out, const Json& j, ReadContext& ctx, std::span<const std::string_view> names,
                       const char* what);
}  // namespace detail

/// "MASTER", "BGM", ...; "OTHER" for any value outside the list.
std::string_view AudioComponentSettingTypeName(AudioComponentSettingType type);

/// Authored by name: "type": "SFX".
template <>
struct FieldTraits<AudioComponentSettingType> {
    static bool Read(AudioComponentSettingType& out, const Json& j, ReadContext& ctx);
    static void Write(const AudioComponentSettingType& v, Json& j);
    static void Copy(AudioComponentSettingType& d, const AudioComponentSettingType& s, CloneContext&) {
        d = s;
    }
};

class AudioManager : public SceneComponent {
    ARENA_OBJECT(AudioManager, SceneComponent)
public:
    /// Resource path of the button click clip.
    static constexpr std::string_view ButtonClickSoundPath = "Sounds/Buttons/ButtonClick";

    AudioSetting masterVolumeSetting{"MASTER"};
    AudioSetting bgmVolumeSetting{"BGM"};
    AudioSetting sfxVolumeSetting{"SFX"};
    AudioSetting ambientVolumeSetting{"AMBIENT"};
    std::vector<AudioSetting> otherVolumeSettings;  ///< authored further channels

    /// The live manager, or null.
    static AudioManager* Singleton();
    /// Channels by id, filled when the manager is created.
    const std::unordered_map<std::string, AudioSetting>& VolumeSettings() const { return volumeSettings; }

    // Channel access by id through the live manager. An unregistered id (or no manager) makes the
    // setters do nothing and the getters answer false / 0.
    static void SetVolumeIsOn(const std::string& id, bool isOn);
    static bool GetVolumeIsOn(const std::string& id);
    static void SetVolumeLevel(const std::string& id, float level);
    /// The channel's level (0 while it is off); 0 for every id on a process without graphics.
    static float GetVolumeLevel(const std::string& id);

    static void Describe(Fields<AudioManager>& f);

protected:
    void OnCreate() override;

private:
    static AudioSetting* Find(const std::string& id);
    std::unordered_map<std::string, AudioSetting> volumeSettings;
};

}  // namespace arena
