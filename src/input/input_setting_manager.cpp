/*
 * Copies the authored name and key pairs into a hash map when the component is created, so later
 * lookups go by name. One process-wide slot decides which instance does this, and Singleton reads
 * that same slot.
 */
#include "src/input/input_setting_manager.h"

#include "engine/scene/ref_fields.h"
#include "src/core/singleton.h"
#include "src/core/static_reset.h"

namespace arena {

void InputSetting::Describe(Fields<InputSetting>& f) {
    f("keyName", &InputSetting::keyName);
    f("keyCode", &InputSetting::keyCode);
}

ARENA_REGISTER(InputSetting)

void InputSettingManager::Describe(Fields<InputSettingManager>& f) {
    f("settings", &InputSettingManager::settings);
}

ARENA_REGISTER(InputSettingManager)

namespace {
SingletonSlot<InputSettingManager> slot;
const bool resetRegistered = StaticResets::Add([] { slot.Reset(); });
}  // namespace

InputSettingManager* InputSettingManager::Singleton() {
    return slot.Get();
}

void InputSettingManager::OnCreate() {
    // A copy that fails the claim stops here, before it fills any bindings or asks to survive
    // scene loads.
    if (!slot.Claim(this)) return;
    Object().SetSurviveSceneLoads();
    for (const InputSetting& s : settings) bindings[s.keyName] = s.keyCode;
}

}  // namespace arena
