#include "src/hud/ui_pause_panel.h"

#include "engine/input/input.h"
#include "engine/scene/ref_fields.h"
#include "engine/ui/event_system.h"

namespace arena {

void UIPausePanel::Describe(Fields<UIPausePanel>& f) {
    f("pauseKey", &UIPausePanel::pauseKey);
    f("settings", &UIPausePanel::settings);
}

ARENA_REGISTER(UIPausePanel)

void UIPausePanel::Hide() {
    if (UIBase* s = settings.Get()) s->Hide();
    UIBase::Hide();
}

void UIPausePanel::OnFrame() {
    // Escape while typing a chat line belongs to the line.
    if (!Input::GetKeyDown(pauseKey) || EventSystem::IsTextInputFocused()) return;
    if (UIBase* s = settings.Get(); s != nullptr && s->IsVisible()) {
        s->Hide();
        return;
    }
    IsVisible() ? Hide() : Show();
}

}  // namespace arena
