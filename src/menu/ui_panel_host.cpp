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
    placed.Reset(clone->GetComponent<UIBase>());
    if (!placed) {
        Log::Error("[UIPanelHost] the panel placed by '{}' has no screen (UIBase) on its root",
                   Object().Name());
        return;
    }
    if (showOnCreate) placed->Show();
}

void UIPanelHost::Show() {
    if (UIBase* p = placed.Get()) p->Show();
}

void UIPanelHost::Hide() {
    if (UIBase* p = placed.Get()) p->Hide();
}

bool UIPanelHost::IsVisible() {
    UIBase* p = placed.Get();
    return p != nullptr && p->IsVisible();
}

}  // namespace arena
