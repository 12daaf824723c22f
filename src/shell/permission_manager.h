#pragma once
// PermissionManager: asks for the storage permission when the component starts, where the
// platform has one to ask for (Android). Elsewhere the store needs none, and it says so in the log.

#include "engine/reflect/fields.h"
#include "engine/scene/scene_component.h"

namespace arena {

class PermissionManager : public SceneComponent {
    ARENA_OBJECT(PermissionManager, SceneComponent)
public:
    static constexpr const char* kWriteExternalStorage = "android.permission.WRITE_EXTERNAL_STORAGE";

    static void Describe(Fields<PermissionManager>&) {}

protected:
    void OnStart() override;
};

}  // namespace arena
