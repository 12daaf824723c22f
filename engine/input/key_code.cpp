/*
 * Translates between key names and key codes in both directions. A printable character is its own
 * code, function keys are computed from their number, and the other named keys come from one table
 * that both directions search from the top.
 */
#include "engine/input/key_code.h"

#include <array>
#include <cctype>
#include <utility>

#include "engine/base/strings.h"

namespace arena {
namespace {

struct NamedKey {
    std::string_view name;
    KeyCode code;
};

// Keys whose name is not their single character.
constexpr std::array<NamedKey, 32> kNamedKeys{{
    {"none", KeyCode::None},
    {"backspace", KeyCode::Backspace},
    {"tab", KeyCode::Tab},
    {"return", KeyCode::Return},
    {"escape", KeyCode::Escape},
    {"space", KeyCode::Space},
    {"delete", KeyCode::Delete},
    {"up", KeyCode::UpArrow},
    {"down", KeyCode::DownArrow},
    {"left", KeyCode::LeftArrow},
    {"right", KeyCode::RightArrow},
    {"left shift", KeyCode::LeftShift},
    {"right shift", KeyCode::RightShift},
    {"left ctrl", KeyCode::LeftControl},
    {"right ctrl", KeyCode::RightControl},
    {"left alt", KeyCode::LeftAlt},
    {"right alt", KeyCode::RightAlt},
    {"insert", KeyCode::Insert},
    {"home", KeyCode::Home},
    {"end", KeyCode::End},
    {"page up", KeyCode::PageUp},
    {"page down", KeyCode::PageDown},
    {"mouse 0", KeyCode::Mouse0},
    {"mouse 1", KeyCode::Mouse1},
    {"mouse 2", KeyCode::Mouse2},
    {"mouse 3", KeyCode::Mouse3},
    {"mouse 4", KeyCode::Mouse4},
    {"enter", KeyCode::Return},  // alias; KeyName gives "return"
    {"esc", KeyCode::Escape},    // alias
    {"left control", KeyCode::LeftControl},
    {"right control", KeyCode::RightControl},
    {"del", KeyCode::Delete},
}};

// Spaces inside the name stay, so " Left Shift " becomes "left shift". The cast to unsigned char
// is needed because std::tolower is undefined for negative char values.
std::string Lower(std::string_view text) {
    std::string out = text::Trim(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

KeyCode KeyCodeFromName(std::string_view name) {
    const std::string key = Lower(name);
    // "A" has become "a" by now and gives 97. A lone space was trimmed to nothing and ends as
    // None; that key is named "space".
    if (key.size() == 1 && key[0] > ' ' && key[0] < 127) return static_cast<KeyCode>(key[0]);
    for (const auto& k : kNamedKeys)
        if (k.name == key) return k.code;
    // A lone "f" has already returned as the letter key.
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f') {
        int n = 0;
        for (size_t i = 1; i < key.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(key[i]))) return KeyCode::None;
            n = n * 10 + (key[i] - '0');
        }
        // "f12" gives n = 12 and 280 + 12 - 1 = 291, which is F12; "f0" and "f13" fall through to
        // None.
        if (n >= 1 && n <= 12) return static_cast<KeyCode>(static_cast<int32_t>(KeyCode::F1) + n - 1);
    }
    return KeyCode::None;
}

std::string KeyName(KeyCode code) {
    const auto value = static_cast<int32_t>(code);
    // Upper-case letters are not keys: letters have their lower-case code.
    if (value > ' ' && value < 127 && !(value >= 'A' && value <= 'Z'))
        return std::string(1, static_cast<char>(value));
    // The first row with the code wins, so a key's main name must stay above its aliases: Return
    // gives "return" because that row precedes "enter".
    for (const auto& k : kNamedKeys)
        if (k.code == code) return std::string(k.name);
    // Undoes the sum in KeyCodeFromName: code 284 gives 284 - 280 + 1 = 5, so "f5".
    if (code >= KeyCode::F1 && code <= KeyCode::F12)
        return "f" + std::to_string(value - static_cast<int32_t>(KeyCode::F1) + 1);
    return "";
}

}  // namespace arena
