#pragma once
// AudioSetting: one volume channel's on/off switch and level, kept only in PrefsStore::Default().
// Nothing is cached: every read goes to the store and every write is flushed at once.

#include <string>
#include <string_view>

#include "engine/reflect/fields.h"

namespace arena {

struct AudioSetting {
    ARENA_RECORD(AudioSetting, void)
public:
    static constexpr std::string_view KeyVolumeOnPrefix = "SETTING_VOLUME_ON_";
    static constexpr std::string_view KeyVolumeLevelPrefix = "SETTING_VOLUME_LEVEL_";

    std::string id;  ///< channel id, the suffix of both store keys

    AudioSetting() = default;
    explicit AudioSetting(std::string settingId) : id(std::move(settingId)) {}

    /// The int under KeyVolumeOnPrefix + id is not 0 (on when nothing is stored).
    bool IsOn() const;
    void SetIsOn(bool isOn);
    /// 0 while the channel is off, else the float under KeyVolumeLevelPrefix + id (1 when nothing is
    /// stored).
    float Level() const;
    /// Stores the level (a non-finite level is refused with a warning).
    void SetLevel(float level);

    std::string OnKey() const { return std::string(KeyVolumeOnPrefix) + id; }
    std::string LevelKey() const { return std::string(KeyVolumeLevelPrefix) + id; }

    static void Describe(Fields<AudioSetting>& f);
};

}  // namespace arena
