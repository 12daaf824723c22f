#pragma once
// UIChat: the match screen's chat entry. The chat key opens a text panel; pressed again it sends
// the typed line (trimmed) through the local player's chatter and closes the panel. A blank line
// sends nothing and leaves the panel open. Emoticon buttons send their id (a button's position in
// `emoticonButtons`). Without a local chatter (spectating, before spawning) nothing is sent.

#include <cstdint>
#include <vector>

#include "engine/input/key_code.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"

namespace arena {

class UIChat : public SceneComponent {
    ARENA_OBJECT(UIChat, SceneComponent)
public:
    Ref<SceneObject> enterChatRoot;  ///< the text-entry panel
    Ref<InputField> enterChatField;  ///< where the line is typed
    KeyCode enterChatKey = KeyCode::Return;  ///< opens the panel, and sends while it is open
    std::vector<Ref<Button>> emoticonButtons;  ///< button i sends emoticon i
    bool enterChatFieldVisible = false;        ///< the panel is open

    static void Describe(Fields<UIChat>& f);

    void ShowEnterChatField();
    void HideEnterChatField();
    /// Sends the typed line when there is one and a local chatter to send it.
    void SendChatMessage();
    void SendEmoticon(int32_t id);

protected:
    void OnCreate() override;
    void OnFrame() override;
};

}  // namespace arena
