/*
 * Builds each kill notice by cloning the entry template under the container, after removing the
 * oldest entries to make room, and leaves the clone's removal to a delayed destroy.
 */
#include "src/hud/ui_kill_notifies.h"

#include <vector>

#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/hud/ui_kill_notify_entry.h"

namespace arena {

void UIKillNotifies::Describe(Fields<UIKillNotifies>& f) {
    f("entryTemplate", &UIKillNotifies::entryTemplate);
    f("container", &UIKillNotifies::container);
    f("entryVisibleDuration", &UIKillNotifies::entryVisibleDuration);
    f("maxEntries", &UIKillNotifies::maxEntries);
}

ARENA_REGISTER(UIKillNotifies)

void UIKillNotifies::Notify(const std::string& killerName, const std::string& victimName,
                            const std::string& weaponName, const AssetPath& weaponIcon) {
    const UIKillNotifyEntry* templ = entryTemplate.Get();
    if (templ == nullptr) return;
    Transform* parent = container.Get();
    if (parent == nullptr) parent = &GetTransform();
    if (maxEntries > 0) {
        std::vector<SceneObject*> shown;
        // Children already being destroyed are not counted, or they would use up places in the
        // limit.
        for (Transform* child : parent->Children())
            if (!child->Object().IsDestroying()) shown.push_back(&child->Object());
        // Leaves room for the new entry: with a limit of 3 and 3 shown, only the first goes; with
        // 5 shown, the first three go.
        for (size_t i = 0; i + static_cast<size_t>(maxEntries) <= shown.size(); ++i)
            World::Get().Destroy(shown[i]);
    }
    SceneObject* clone = World::Get().Clone(templ->Object(), parent);
    auto* entry = clone->GetComponent<UIKillNotifyEntry>();
    entry->SetData(killerName, victimName, weaponName, weaponIcon);
    // Resets the clone's scale and rotation relative to its new parent.
    clone->GetTransform().SetLocalScale({1, 1, 1});
    clone->GetTransform().SetLocalRotation(Quaternion::Identity());
    World::Get().Destroy(clone, entryVisibleDuration);
}

}  // namespace arena
