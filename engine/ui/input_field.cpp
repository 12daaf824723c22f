/*
 * Keeps an edited string, its caret and its focus state in step with a label and a placeholder.
 * Each new value goes through Assign, which filters, stores and shows it; SetText adds the change
 * notifications, and typing reaches it from OnFrame through HandleTyping and Edit. Focus is
 * requested from the event system and takes effect in OnKeyboardFocus. Handlers can run inside any
 * of these calls, so typing checks its state again before going on.
 */
#include "engine/ui/input_field.h"

#include <algorithm>

#include "engine/base/time.h"
#include "engine/input/input.h"
#include "engine/scene/ref_fields.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/utf8.h"

namespace arena {

void InputField::Describe(Fields<InputField>& f) {
    f("text", &InputField::text);
    f("contentType", &InputField::contentType);
    f("characterLimit", &InputField::characterLimit);
    f("textComponent", &InputField::textComponent);
    f("placeholder", &InputField::placeholder);
    f("onValueChangedCalls", &InputField::onValueChangedCalls);
    f("onEndEditCalls", &InputField::onEndEditCalls);
}

ARENA_REGISTER(InputField)

namespace {

// ASCII digits only; digits of other scripts are rejected in integer fields.
bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// Whether `c` may stand at `at` in `current` (which does not hold it yet).
bool Accepts(InputContentType type, const std::u32string& current, size_t at, char32_t c) {
    if (c < 0x20 || c == 0x7F) return false;  // one line, no control characters
    if (type == InputContentType::Standard) return true;
    // Nothing may go in front of an existing minus. With "-5" and `at` 0 both '3' and '-' are
    // refused, while '3' at 1 gives "-35".
    const bool signedAlready = !current.empty() && current[0] == U'-';
    if (c == U'-') return at == 0 && !signedAlready;
    return IsDigit(c) && !(at == 0 && signedAlready);
}

// `value` kept as far as the filter and the limit allow, character by character.
std::u32string Filter(InputContentType type, int limit, std::u32string_view value) {
    // Each character is judged against what was kept so far, not against its place in `value`: as
    // an integer, "a-1b2" becomes "-12". Rejected characters do not count towards the limit.
    std::u32string out;
    for (char32_t c : value) {
        if (limit > 0 && static_cast<int>(out.size()) >= limit) break;
        if (Accepts(type, out, out.size(), c)) out.push_back(c);
    }
    return out;
}

}  // namespace

bool InputField::Assign(std::string_view value) {
    std::string filtered = utf8::Encode(Filter(contentType, characterLimit, utf8::Decode(value)));
    // Compared after filtering, so setting "12a" on an integer field holding "12" is no change and
    // raises nothing.
    if (filtered == text) return false;
    text = std::move(filtered);
    caret = std::clamp(caret, 0, static_cast<int>(utf8::Length(text)));
    ShowText();
    return true;
}

void InputField::SetText(std::string_view value) {
    if (!Assign(value)) return;
    // Both copies are taken before the event, so a handler that changes the list or the text does
    // not alter what the authored calls receive.
    std::vector<UiCall> calls = onValueChangedCalls;
    const std::string now = text;
    onValueChanged.Raise(text);
    InvokeCalls(calls, *this, now);
}

void InputField::SetTextWithoutNotify(std::string_view value) {
    Assign(value);
}

void InputField::SetContentType(InputContentType type) {
    contentType = type;
    SetText(std::string(text));  // a copy: Assign replaces the text it reads
}

void InputField::SetCharacterLimit(int limit) {
    // A negative limit becomes 0, which means no limit. A lower limit cuts the current text from
    // its end and notifies.
    characterLimit = std::max(limit, 0);
    SetText(std::string(text));
}

void InputField::SetCaretPosition(int position) {
    caret = std::clamp(position, 0, static_cast<int>(utf8::Length(text)));
}

float InputField::CaretX() const {
    const Text* shown = textComponent.Get();
    if (!shown) return 0;
    return shown->LayoutOrigin().x + shown->Layout().CaretX(static_cast<uint32_t>(caret));
}

bool InputField::IsFocused() const {
    // Both conditions matter: the event system may name a field that refused the focus, and
    // `focused` may still be set while the field is being disabled.
    return focused && EventSystem::KeyboardFocus() == this;
}

void InputField::ActivateInputField() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    EventSystem::SetKeyboardFocus(this);
}

void InputField::DeactivateInputField() {
    // `focused` is set only by the event system, so the focus it holds is this field (even
    // while the field is being disabled and KeyboardFocus() no longer names it).
    if (focused) EventSystem::SetKeyboardFocus(nullptr);
}

void InputField::OnKeyboardFocus(bool nowFocused) {
    if (nowFocused && !IsInteractable()) return;  // pressed while not interactable: no edit
    // A repeated state is ignored, so one edit raises onEndEdit once, and losing a focus that was
    // refused raises nothing.
    if (nowFocused == focused) return;
    // Stored before the handlers run, so DeactivateInputField called from an onEndEdit handler
    // finds the edit already over.
    focused = nowFocused;
    if (focused) {
        focusFrame = Time::FrameCount();
        caret = static_cast<int>(utf8::Length(text));
    } else {
        std::vector<UiCall> calls = onEndEditCalls;
        const std::string value = text;
        onEndEdit.Raise(text);
        InvokeCalls(calls, *this, value);
    }
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    if (Text* shown = textComponent.Get()) shown->SetWrap(false);  // one line: the caret stays on it
    Assign(std::string(text));                                     // authored text passes the filter too
    // Needed although Assign also shows the text: Assign returns early when the filter changed
    // nothing, and the label and placeholder would keep their authored state.
    ShowText();
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::OnFrame() {
    if (IsFocused() && Time::FrameCount() > focusFrame) HandleTyping();
}

void InputField::Edit(std::u32string edited, int newCaret) {
    // Set before SetText, so handlers see the new caret and may move it. Nothing follows SetText
    // here because a handler may have destroyed the field.
    caret = newCaret;
    SetText(utf8::Encode(edited));
}

void InputField::HandleTyping() {
    const Ref<InputField> self(this);
    for (char32_t c : utf8::Decode(Input::TypedText())) {
        if (!self || !IsFocused()) return;  // a change handler moved the focus or destroyed us
        // Decoded afresh for each character, since the previous one's handlers may have replaced
        // the text or moved the caret.
        std::u32string current = utf8::Decode(text);
        const size_t at = static_cast<size_t>(std::clamp(caret, 0, static_cast<int>(current.size())));
        // Drops the rest of the typed text but still lets the editing keys below run.
        if (characterLimit > 0 && static_cast<int>(current.size()) >= characterLimit) break;
        if (!Accepts(contentType, current, at, c)) continue;
        current.insert(current.begin() + static_cast<std::ptrdiff_t>(at), c);
        // With "12" and the caret at 1, typing '7' gives "172" and caret 2.
        Edit(std::move(current), static_cast<int>(at) + 1);
    }
    if (!self || !IsFocused()) return;
    const int length = static_cast<int>(utf8::Length(text));
    if (Input::GetKeyDown(KeyCode::Backspace) && caret > 0) {
        std::u32string current = utf8::Decode(text);
        // Removes the code point before the caret: "abc" with caret 2 becomes "ac" with caret 1.
        // Delete removes the one after it and leaves the caret in place; Backspace wins if both go
        // down in one frame.
        current.erase(static_cast<size_t>(caret - 1), 1);
        Edit(std::move(current), caret - 1);
    } else if (Input::GetKeyDown(KeyCode::Delete) && caret < length) {
        std::u32string current = utf8::Decode(text);
        current.erase(static_cast<size_t>(caret), 1);
        Edit(std::move(current), caret);
    }
    if (!self || !IsFocused()) return;
    if (Input::GetKeyDown(KeyCode::LeftArrow)) SetCaretPosition(caret - 1);
    if (Input::GetKeyDown(KeyCode::RightArrow)) SetCaretPosition(caret + 1);
    if (Input::GetKeyDown(KeyCode::Home)) SetCaretPosition(0);
    if (Input::GetKeyDown(KeyCode::End)) SetCaretPosition(static_cast<int>(utf8::Length(text)));
    // Last, because ending the edit runs handlers that may destroy the field.
    if (Input::GetKeyDown(KeyCode::Return)) DeactivateInputField();
}

void InputField::ShowText() {
    if (Text* shown = textComponent.Get()) shown->SetText(text);
    if (Graphic* hint = placeholder.Get()) hint->SetEnabled(text.empty());
}

}  // namespace arena
