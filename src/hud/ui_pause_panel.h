#pragma once
// UIPausePanel: the match's pause panel (resume, settings, leave), opened and closed by the
// pause key; a match does not end on that key. The match goes on behind it: a networked match
// has no pause. Hiding it closes its settings panel too. The component sits outside its `root`
// so that the key works while the panel is hidden.

#include "engine/input/key_code.h"
#include "engine/scene/ref.h"
#include "src/ui/ui_base.h"

namespace arena {

class UIPausePanel : public UIBase {
    ARENA_OBJECT(UIPausePanel, UIBase)
public:
    KeyCode pauseKey = KeyCode::Escape;
    Ref<UIBase> menu;      ///< the resume, settings and leave buttons
    Ref<UIBase> settings;  ///< the settings panel, shown in place of the menu

    static void Describe(Fields<UIPausePanel>& f);

    /// Opens on the menu.
    void Show() override;
    void Hide() override;
    /// The settings in place of the menu, and back.
    void ShowSettings();
    void HideSettings();

protected:
    void OnFrame() override;
};

}  // namespace arena
