#pragma once
// UTF-8 to code points and back. Text from outside (names typed on another device, broadcast
// records) may hold any bytes, so decoding never fails: each maximal ill-formed sequence
// (a stray continuation byte, a truncated or overlong sequence, a surrogate, a value above
// U+10FFFF) becomes one U+FFFD.

#include <string>
#include <string_view>

namespace arena::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

/// The code points of `text`, ill-formed bytes replaced (see the file comment).
std::u32string Decode(std::string_view text);
/// The same into `out` (replacing what it held), reusing its buffer.
void DecodeInto(std::string_view text, std::u32string& out);
/// Appends the UTF-8 form of `c`; a surrogate or a value above U+10FFFF appends U+FFFD.
void Append(std::string& out, char32_t c);
std::string Encode(std::u32string_view text);
/// Number of code points Decode would give, without building them.
size_t Length(std::string_view text);
/// Whether `text` is well-formed UTF-8 (a U+FFFD written out in it is well-formed).
bool IsValid(std::string_view text);
/// `text` with each ill-formed sequence replaced by U+FFFD; well-formed text comes back as it was.
std::string Repaired(std::string_view text);

}  // namespace arena::utf8
