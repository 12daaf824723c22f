#pragma once
// Physical keys and mouse buttons by code. Printable keys use their lower-case ASCII code, so a
// single character names its key; the others sit above 255. Mouse buttons are keys too, so a key
// binding can name one.

#include <cstdint>
#include <string>
#include <string_view>

namespace arena {

enum class KeyCode : int32_t {
    None = 0,  ///< no key: never held
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A = 97,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Delete = 127,
    UpArrow = 256,
    DownArrow,
    LeftArrow,
    RightArrow,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    Insert,
    Home,
    End,
    PageUp,
    PageDown,
    F1 = 280,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Mouse0 = 300,  ///< left button
    Mouse1,        ///< right button
    Mouse2,        ///< middle button
    Mouse3,
    Mouse4,
};

/// Codes below this are valid; the state table has one slot per code.
inline constexpr int32_t kKeyCodeLimit = 320;
inline constexpr int kMouseButtonCount = 5;

/// True for None and every code the state table can hold.
constexpr bool IsValidKeyCode(int32_t code) {
    return code >= 0 && code < kKeyCodeLimit;
}

/// The key a name stands for ("a", "space", "left shift", "up", "mouse 0", "f5"); letter case and
/// surrounding spaces do not matter. None for an unknown name.
KeyCode KeyCodeFromName(std::string_view name);
/// The name KeyCodeFromName reads back; "none" for None, "" for a code without a name.
std::string KeyName(KeyCode code);

}  // namespace arena
