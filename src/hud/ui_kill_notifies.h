#pragma once
// UIKillNotifies: the kill feed. Each notice is a clone of the entry template under the
// container, in creation order, removed after its visible time.

#include <cstdint>
#include <string>

#include "engine/reflect/data_asset.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "engine/scene/template_ref.h"

namespace arena {

class Transform;
class UIKillNotifyEntry;

class UIKillNotifies : public SceneComponent {
    ARENA_OBJECT(UIKillNotifies, SceneComponent)
public:
    TemplateRef<UIKillNotifyEntry> entryTemplate;
    Ref<Transform> container;           ///< parent of the entries
    float entryVisibleDuration = 2.0f;  ///< seconds an entry stays
    /// Most entries shown at once; a new one beyond it removes the oldest at once (0: no limit),
    /// so that a burst of kills cannot run the feed down the screen.
    int32_t maxEntries = 0;

    static void Describe(Fields<UIKillNotifies>& f);

    void Notify(const std::string& killerName, const std::string& victimName, const std::string& weaponName,
                const AssetPath& weaponIcon);
};

}  // namespace arena
