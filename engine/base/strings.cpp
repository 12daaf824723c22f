/*
 * Cuts, joins and tests text byte by byte with no shared state; pieces come back as owned strings,
 * so they outlive the views they were cut from. TakeWord alone changes its caller's string.
 */
#include "engine/base/strings.h"

namespace arena::text {

bool IsWhiteSpace(char c) {
    // Plain comparisons ignore the locale, and bytes of 0x80 and above never match.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsWhiteSpace(text[begin])) ++begin;
    while (end > begin && IsWhiteSpace(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

std::string TrimEnd(std::string_view text, char c) {
    size_t end = text.size();
    while (end > 0 && text[end - 1] == c) --end;
    return std::string(text.substr(0, end));
}

std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        // The extra pass at i == size closes the last piece, so "a," gives "a" and "".
        if (i == text.size() || text[i] == separator) {
            parts.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix);
}
bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix);
}

std::string ClipUtf8(std::string text, size_t limit) {
    if (text.size() <= limit) return text;
    // text[end] is the first byte dropped; while it is a continuation byte (10xxxxxx) the cut
    // moves back to the lead byte. "aé" is 3 bytes, so limit 2 gives "a".
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

std::string TakeWord(std::string& rest) {
    const size_t from = rest.find_first_not_of(' ');
    if (from == std::string::npos) {
        rest.clear();
        return {};
    }
    const size_t to = rest.find(' ', from);
    std::string word = rest.substr(from, to == std::string::npos ? to : to - from);
    // Drops one space only; further ones are skipped by the next call.
    rest = to == std::string::npos ? std::string() : rest.substr(to + 1);
    return word;
}

}  // namespace arena::text
