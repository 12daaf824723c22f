#pragma once
// Small string helpers. White space means space, tab, CR, LF, VT and FF.

#include <string>
#include <string_view>
#include <vector>

namespace arena::text {

/// Without leading and trailing white space.
std::string Trim(std::string_view text);
/// Without trailing copies of c (e.g. the NUL padding of fixed-size buffers).
std::string TrimEnd(std::string_view text, char c);
/// Pieces between separators, empty ones included: Split("a,,b", ',') -> {"a", "", "b"};
/// Split("", ',') -> {""}.
std::vector<std::string> Split(std::string_view text, char separator);
std::string Join(const std::vector<std::string>& parts, std::string_view separator);
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
bool IsWhiteSpace(char c);
/// The space-separated word at the front of `rest`, taken off it with the space after it ("" when
/// only spaces are left): a command line read word by word ("ban 127.0.0.2 60").
std::string TakeWord(std::string& rest);
/// At most `limit` bytes of UTF-8 `text`, cut before a sequence that would not fit whole.
std::string ClipUtf8(std::string text, size_t limit);

}  // namespace arena::text
