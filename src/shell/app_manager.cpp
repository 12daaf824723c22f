/*
 * Sets the frame rate once at initialisation, then compares it with `target` on each frame, so an
 * edited `target` takes effect the same way as a rate changed elsewhere.
 */
#include "src/shell/app_manager.h"

#include "engine/app/application.h"
#include "engine/base/log.h"
#include "engine/render/texture_library.h"
#include "engine/scene/ref_fields.h"

namespace arena {

void AppManager::Describe(Fields<AppManager>& f) {
    f("target", &AppManager::target);
}

ARENA_REGISTER(AppManager)

void AppManager::InitializeManager() {
    Object().SetSurviveSceneLoads(true);
    Application::LowMemory().Add(this, &AppManager::OnLowMemory);
    Application::SetVSyncCount(0);
    Application::SetTargetFrameRate(target);
}

void AppManager::OnFrame() {
    // The setter is called only on a difference, so a steady rate costs just the comparison.
    if (Application::TargetFrameRate() != target) Application::SetTargetFrameRate(target);
}

void AppManager::OnLowMemory() {
    const size_t released = TextureLibrary::UnloadUnused();
    Log::Info("[AppManager] low memory: released {} unused textures", released);
}

}  // namespace arena
