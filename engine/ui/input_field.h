#pragma once
// InputField: a one-line text field. A press focuses it (the event system gives the keyboard
// focus to what is pressed); while focused it takes the frame's typed text and editing keys
// from the device input state (backspace, delete, left, right, home, end) and Enter ends the
// edit. Pressing elsewhere, disabling it or DeactivateInputField ends the edit too.
//
// Every change of the text, typed or set, passes the content filter (integer fields take
// digits and one leading minus) and the character limit, then raises onValueChanged; an end
// of edit raises onEndEdit. The keys of the frame a field gains focus in are not its own (the
// Enter that opened a chat box must not also close it). Handlers may set the text, move the
// focus and destroy objects; the field reads its state again after each call.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/event.h"
#include "engine/scene/ref.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_call.h"

namespace arena {

class Graphic;
class Text;

enum class InputContentType { Standard, IntegerNumber };

class InputField : public Selectable, public KeyboardFocusable, public UiCallSource {
    ARENA_OBJECT(InputField, Selectable)
public:
    Ref<Text> textComponent;   ///< shows the text; the field keeps it in step
    Ref<Graphic> placeholder;  ///< enabled exactly while the text is empty

    /// Raised with the new text after every change.
    Event<const std::string&> onValueChanged;
    /// Raised with the text when an edit ends (Enter, focus lost).
    Event<const std::string&> onEndEdit;
    /// Authored calls run after the events' handlers, with the text.
    std::vector<UiCall> onValueChangedCalls;
    std::vector<UiCall> onEndEditCalls;

    const std::string& GetText() const { return text; }
    /// Filters the text (content type, limit); raises onValueChanged when it changed.
    void SetText(std::string_view value);
    void SetTextWithoutNotify(std::string_view value);
    InputContentType ContentType() const { return contentType; }
    /// Filters the current text for the new type (raising onValueChanged when that changed it).
    void SetContentType(InputContentType type);
    /// Most code points the text may hold; 0 for no limit.
    int CharacterLimit() const { return characterLimit; }
    void SetCharacterLimit(int limit);

    /// Code points before the caret.
    int CaretPosition() const { return caret; }
    void SetCaretPosition(int position);
    /// The caret's x in the text component's mesh coordinates (0 without one).
    float CaretX() const;

    bool IsFocused() const;
    /// Takes the keyboard focus (typing starts with the next frame's input).
    void ActivateInputField();
    /// Ends the edit when focused.
    void DeactivateInputField();

    void OnKeyboardFocus(bool focused) override;
    bool WantsTextInput() const override { return IsInteractable(); }

    void ListCalls(std::vector<std::pair<std::string, const std::vector<UiCall>*>>& out) const override {
        out.emplace_back("onValueChangedCalls", &onValueChangedCalls);
        out.emplace_back("onEndEditCalls", &onEndEditCalls);
    }
    static void Describe(Fields<InputField>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    /// Filters `value` into the text; true when the text changed.
    bool Assign(std::string_view value);
    void Edit(std::u32string edited, int newCaret);
    void HandleTyping();
    void ShowText();

    std::string text;
    InputContentType contentType = InputContentType::Standard;
    int characterLimit = 0;
    int caret = 0;
    int64_t focusFrame = -1;  ///< the frame the field last gained focus in
    bool focused = false;
};

}  // namespace arena
