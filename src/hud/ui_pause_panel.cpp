/*
 * Swaps a menu and a settings panel inside a pause panel, driven by a key polled each frame and by
 * calls registered by name. HideSettings doubles as the way back to the menu, which Show relies
 * on.
 */
#include "src/hud/ui_pause_panel.h"

#include "engine/input/input.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/ui/event_system.h"

namespace arena {

void UIPausePanel::Describe(Fields<UIPausePanel>& f) {
    f("pauseKey", &UIPausePanel::pauseKey);
    f("menu", &UIPausePanel::menu);
    f("settings", &UIPausePanel::settings);
}

ARENA_REGISTER(UIPausePanel)

ARENA_CALLS(UIPausePanel) {
    calls("ShowSettings", &UIPausePanel::ShowSettings);
    calls("HideSettings", &UIPausePanel::HideSettings);
}

void UIPausePanel::Show() {
    HideSettings();
    UIBase::Show();
}

void UIPausePanel::ShowSettings() {
    if (UIBase* m = menu.Get()) m->Hide();
    if (UIBase* s = settings.Get()) s->Show();
}

void UIPausePanel::HideSettings() {
    if (UIBase* s = settings.Get()) s->Hide();
    if (UIBase* m = menu.Get()) m->Show();
}

// Hides the settings directly, since HideSettings would also show the menu while the panel is
// closing.
void UIPausePanel::Hide() {
    if (UIBase* s = settings.Get()) s->Hide();
    UIBase::Hide();
}

void UIPausePanel::OnFrame() {
    // Escape while typing a chat line belongs to the line.
    if (!Input::GetKeyDown(pauseKey) || EventSystem::IsTextInputFocused()) return;
    // With the settings open the key goes back one step, to the menu; the next press closes the
    // panel.
    if (UIBase* s = settings.Get(); s != nullptr && s->IsVisible()) {
        HideSettings();
        return;
    }
    IsVisible() ? Hide() : Show();
}

}  // namespace arena
