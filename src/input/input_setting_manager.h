#pragma once
// InputSettingManager: key bindings by button name for desktop input. While one lives, device
// buttons are read from these keys instead of the engine's named buttons. One per process; it
// survives scene loads and a later copy destroys itself.

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/input/key_code.h"
#include "engine/reflect/fields.h"
#include "engine/scene/scene_component.h"

namespace arena {

struct InputSetting {
    ARENA_RECORD(InputSetting, void)
public:
    std::string keyName;              ///< the button name ("Jump")
    KeyCode keyCode = KeyCode::None;  ///< the key's code; None binds no key

    static void Describe(Fields<InputSetting>& f);
};

class InputSettingManager : public SceneComponent {
    ARENA_OBJECT(InputSettingManager, SceneComponent)
public:
    std::vector<InputSetting> settings;  ///< authored bindings; a later name replaces an earlier

    /// The live instance, or null.
    static InputSettingManager* Singleton();
    /// Bindings by name, filled from `settings` when the component is created.
    std::unordered_map<std::string, KeyCode>& Settings() { return bindings; }
    const std::unordered_map<std::string, KeyCode>& Settings() const { return bindings; }

    static void Describe(Fields<InputSettingManager>& f);

protected:
    void OnCreate() override;

private:
    std::unordered_map<std::string, KeyCode> bindings;
};

}  // namespace arena
