#pragma once
// UIPanelHost: places a panel template of another folder (the LAN screens, the shop, the
// currencies) in the menu scene: it clones the template (at the scene's root, with its own
// canvas) when it is created, and showing or hiding the host ("UIBase.Show", "UIBase.Hide") shows or hides
// the panel's own screen. So the menu's buttons and fields name the host, a "#name" of the scene file, while
// the panel stays its owner's template.

#include "engine/scene/ref.h"
#include "engine/scene/template_ref.h"
#include "src/ui/ui_base.h"

namespace arena {

class UIPanelHost : public UIBase {
    ARENA_OBJECT(UIPanelHost, UIBase)
public:
    TemplateRef<SceneObject> panel;  ///< a template; shown and hidden through the UIBase on its root
    bool showOnCreate = false;       ///< shown as soon as it is placed (a widget rather than a dialog)

    using UIBase::Show;
    void Show() override;
    void Hide() override;
    bool IsVisible() override;
    /// The placed panel's screen; null when the template is missing or carries none.
    UIBase* Panel() const { return placed.Get(); }

    static void Describe(Fields<UIPanelHost>& f);

protected:
    void Awake() override;

private:
    Ref<UIBase> placed;
};

}  // namespace arena
