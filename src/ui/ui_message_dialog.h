#pragma once
// UIMessageDialog: a dialog that shows one message ("The room is full, try another room.").

#include <string>

#include "engine/scene/ref.h"
#include "src/ui/ui_base.h"

namespace arena {

class Text;

class UIMessageDialog : public UIBase {
    ARENA_OBJECT(UIMessageDialog, UIBase)
public:
    Ref<Text> textMessage;

    using UIBase::Show;
    /// Puts the message into the text (when set), then shows the dialog.
    void Show(const std::string& message);

    static void Describe(Fields<UIMessageDialog>& f);
};

}  // namespace arena
