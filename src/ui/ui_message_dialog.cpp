/*
 * Fills in the message, then opens the dialog through the inherited Show without arguments, which
 * is virtual, so an override still runs.
 */
#include "src/ui/ui_message_dialog.h"

#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/ui/text.h"

namespace arena {

void UIMessageDialog::Describe(Fields<UIMessageDialog>& f) {
    f("textMessage", &UIMessageDialog::textMessage);
}

ARENA_REGISTER(UIMessageDialog)

ARENA_CALLS(UIMessageDialog) {
    // Show is overloaded, so the cast picks the version taking a string.
    calls("ShowMessage", static_cast<void (UIMessageDialog::*)(const std::string&)>(&UIMessageDialog::Show));
}

void UIMessageDialog::Show(const std::string& message) {
    if (Text* t = textMessage.Get()) t->SetText(message);
    Show();
}

}  // namespace arena
