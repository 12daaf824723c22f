#pragma once
// UIKillNotifies: the kill feed. Each notice is a clone of the entry template under the
// container, in creation order, removed after its visible time.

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
    Ref<Transform> container;          ///< parent of the entries
    float entryVisibleDuration = 2.0f;  ///< seconds an entry stays

    static void Describe(Fields<UIKillNotifies>& f);

    void Notify(const std::string& killerName, const std::string& victimName, const std::string& weaponName,
                const AssetPath& weaponIcon);
};

}  // namespace arena
