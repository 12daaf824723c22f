#pragma once
// AppManager: keeps the application's frame rate at `target` (whatever else changed it, from the
// next frame on) with vertical sync off, and releases unused assets when memory runs low. Lives
// for the whole run.

#include <cstdint>

#include "engine/reflect/fields.h"
#include "src/shell/singleton.h"

namespace arena {

class AppManager : public Singleton<AppManager> {
    ARENA_OBJECT(AppManager, SceneComponent)
public:
    int32_t target = 30;  ///< frames per second; 0 or less runs unlimited

    /// The platform's low-memory signal: drops cached assets nothing uses.
    void OnLowMemory();

    static void Describe(Fields<AppManager>& f);

protected:
    void InitializeManager() override;
    void OnFrame() override;
};

}  // namespace arena
