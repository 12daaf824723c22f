#include "src/menu/ui_panel_host.h"

#include "engine/base/log.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace arena {

void UIPanelHost::Describe(Fields<UIPanelHost>& f) {
    f("panel", &UIPanelHost::panel);
    f("showOnCreate", &UIPanelHost::showOnCreate);
}

ARENA_REGISTER(UIPanelHost)

void UIPanelHost::Awake() {
    UIBase::Awake();
    if (!panel) {
        Log::Error("[UIPanelHost] '{}' has no panel template", Object().Name());
        return;
    }
    // At the scene's root: the panel brings its own canvas, and a canvas under a scene object
    // would be drawn over that object as an overhead display.
    SceneObject* clone = World::Get().Clone(*panel.Get());
    // A placed watcher (the room-full dialog's) may have no screen of its own to show.
    placed.Reset(clone->GetComponent<UIBase>());
    if (showOnCreate) Show();
}

void UIPanelHost::Show() {
    if (UIBase* p = placed.Get())
        p->Show();
    else
        Log::Warning("[UIPanelHost] the panel placed by '{}' has no screen (UIBase) on its root to show",
                     Object().Name());
}

void UIPanelHost::Hide() {
    if (UIBase* p = placed.Get()) p->Hide();
}

bool UIPanelHost::IsVisible() {
    UIBase* p = placed.Get();
    return p != nullptr && p->IsVisible();
}

}  // namespace arena
