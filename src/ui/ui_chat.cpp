/*
 * Drives the chat entry panel from one key and sends lines and emoticons through the local
 * chatter. OnFrame uses enterChatFieldVisible to decide whether the key opens the panel or sends,
 * so ShowEnterChatField and HideEnterChatField keep that flag in step with the panel.
 */
#include "src/ui/ui_chat.h"

#include "engine/base/strings.h"
#include "engine/input/input.h"
#include "engine/scene/ref_fields.h"
#include "src/match/chatter_entity.h"

namespace arena {

void UIChat::Describe(Fields<UIChat>& f) {
    f("enterChatRoot", &UIChat::enterChatRoot);
    f("enterChatField", &UIChat::enterChatField);
    f("enterChatKey", &UIChat::enterChatKey);
    f("emoticonButtons", &UIChat::emoticonButtons);
}

ARENA_REGISTER(UIChat)

void UIChat::OnCreate() {
    // Starts closed, whatever active state the panel was authored with, so the first key press
    // opens it.
    HideEnterChatField();
    for (size_t i = 0; i < emoticonButtons.size(); ++i) {
        Button* button = emoticonButtons[i].Get();
        // An empty slot is skipped but still takes up its id: with slot 1 empty, the button in
        // slot 2 sends 2.
        if (button == nullptr) continue;
        const auto id = static_cast<int32_t>(i);
        button->onClick.Add(Life(), [this, id] { SendEmoticon(id); });
    }
}

void UIChat::OnFrame() {
    if (!Input::GetKeyDown(enterChatKey)) return;
    if (enterChatFieldVisible)
        SendChatMessage();
    else
        ShowEnterChatField();
}

void UIChat::ShowEnterChatField() {
    if (SceneObject* root = enterChatRoot.Get()) root->SetActive(true);
    if (InputField* field = enterChatField.Get()) field->ActivateInputField();
    enterChatFieldVisible = true;
}

void UIChat::HideEnterChatField() {
    if (SceneObject* root = enterChatRoot.Get()) root->SetActive(false);
    enterChatFieldVisible = false;
}

void UIChat::SendChatMessage() {
    ChatterEntity* chatter = ChatterEntity::Local();
    InputField* field = enterChatField.Get();
    // Leaves the panel open and the typed text untouched, so the line can be sent once a chatter
    // exists.
    if (chatter == nullptr || field == nullptr) return;
    const std::string message = text::Trim(field->GetText());
    if (message.empty()) {
        // Focus anew, whichever of the two ran first this frame: the field then leaves this
        // frame's Enter alone instead of ending its edit, and the player can go on typing.
        field->DeactivateInputField();
        field->ActivateInputField();
        return;
    }
    // Emptied so that the next opening starts with a blank line.
    field->SetText("");
    chatter->CmdSendChat(message);
    HideEnterChatField();
}

void UIChat::SendEmoticon(int32_t id) {
    if (ChatterEntity* chatter = ChatterEntity::Local()) chatter->CmdSendEmoticon(id);
}

}  // namespace arena
