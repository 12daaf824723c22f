#include "src/shell/permission_manager.h"

#include "engine/base/log.h"
#include "engine/scene/ref_fields.h"

namespace arena {

ARENA_REGISTER(PermissionManager)

void PermissionManager::OnStart() {
    // Only an Android build has a permission system; its request lands with that build.
    Log::Info("[PermissionManager] {} is not asked for on this platform", kWriteExternalStorage);
}

}  // namespace arena
