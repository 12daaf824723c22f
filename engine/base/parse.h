#pragma once
// Strict number parsing for text from outside (input fields, command line, stored values).
// Surrounding white space (space, tab, CR, LF, VT, FF) is allowed; anything else that is not
// part of the number makes the text Invalid. On failure the output is left untouched.

#include <cstdint>
#include <string_view>

namespace arena::text {

enum class ParseStatus { Ok, Invalid, Overflow };

/// Optional single '+' or '-', then decimal digits only. Out of the int32 range is Overflow
/// (a text that is also malformed is Invalid).
[[nodiscard]] ParseStatus ParseInt32(std::string_view text, int32_t& out);
[[nodiscard]] inline bool TryParseInt(std::string_view text, int32_t& out) {
    return ParseInt32(text, out) == ParseStatus::Ok;
}

/// Invariant-culture float: optional sign, digits with an optional '.' (".5" and "5." are
/// fine), optional exponent ("1e-3"); or "Infinity" / "NaN" in any letter case. No thousands
/// separators, no hex. A finite text beyond the float range is Overflow; one too small to
/// represent reads as the nearest float (possibly zero).
[[nodiscard]] ParseStatus ParseFloat(std::string_view text, float& out);
[[nodiscard]] inline bool TryParseFloat(std::string_view text, float& out) {
    return ParseFloat(text, out) == ParseStatus::Ok;
}

}  // namespace arena::text
