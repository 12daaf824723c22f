/*
 * Keeps the switch and the level under separate keys, both built from the channel id, so switching
 * a channel off and on again brings back its earlier level.
 */
#include "src/audio/audio_setting.h"

#include <cmath>

#include "engine/base/log.h"
#include "engine/scene/ref_fields.h"
#include "engine/storage/prefs_store.h"

namespace arena {

void AudioSetting::Describe(Fields<AudioSetting>& f) {
    f("id", &AudioSetting::id);
}

ARENA_REGISTER(AudioSetting)

bool AudioSetting::IsOn() const {
    return PrefsStore::Default().GetInt(OnKey(), 1) != 0;
}

void AudioSetting::SetIsOn(bool isOn) {
    PrefsStore& store = PrefsStore::Default();
    store.SetInt(OnKey(), isOn ? 1 : 0);
    (void)store.Flush();  // a failed flush is logged by the store
}

float AudioSetting::Level() const {
    if (!IsOn()) return 0;
    return PrefsStore::Default().GetFloat(LevelKey(), 1.0f);
}

void AudioSetting::SetLevel(float level) {
    // Refusing here leaves the stored level as it was. A finite level is stored as given, with no
    // clamp to 0-1.
    if (!std::isfinite(level)) {
        Log::Warning("[AudioSetting] Ignoring volume level {} for '{}'", level, id);
        return;
    }
    PrefsStore& store = PrefsStore::Default();
    store.SetFloat(LevelKey(), level);
    (void)store.Flush();
}

}  // namespace arena
