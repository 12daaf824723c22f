/*
 * Reads a whole int32 or float from text and reports Ok, Invalid or Overflow, writing `out` only
 * on Ok. Both parsers trim white space and take the sign off themselves. ParseInt32 adds up digits
 * against a limit. ParseFloat checks the grammar by hand, lets std::from_chars compute the value,
 * and uses the digit position noted during the check to interpret an out-of-range result.
 */
#include "engine/base/parse.h"

#include "engine/base/strings.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace arena::text {
namespace {

// The result points into the caller's buffer, so it is valid only as long as that text is.
std::string_view TrimView(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Only `a` is folded, and only its ASCII letters, so `b` must be passed in lower case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

}  // namespace

ParseStatus ParseInt32(std::string_view text, int32_t& out) {
    text = TrimView(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return ParseStatus::Invalid;
    // Checking every character first makes "99999999999x" Invalid; the loop below would otherwise
    // stop at Overflow before reaching the x.
    for (char c : text)
        if (!IsDigit(c)) return ParseStatus::Invalid;

    // Accumulate as a magnitude; 2147483648 is allowed only with a minus.
    const int64_t limit = negative ? int64_t{2147483648} : int64_t{2147483647};
    int64_t value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        // Testing after each digit keeps the value far inside int64 however long the text is.
        if (value > limit) return ParseStatus::Overflow;
    }
    // Negated while still 64 bits wide, so 2147483648 can become the lowest int32.
    out = static_cast<int32_t>(negative ? -value : value);
    return ParseStatus::Ok;
}

ParseStatus ParseFloat(std::string_view text, float& out) {
    text = TrimView(text);
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (EqualsIgnoreCase(body, "infinity")) {
        out = negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
        return ParseStatus::Ok;
    }
    if (EqualsIgnoreCase(body, "nan")) {
        out = std::numeric_limits<float>::quiet_NaN();
        return ParseStatus::Ok;
    }

    // Grammar check: digits [. digits] [e [sign] digits], at least one mantissa digit. Also
    // note where the first significant digit sits, to tell overflow from underflow below.
    size_t i = 0;
    int mantissaDigits = 0;
    long long order = 0;  // decimal exponent of the first non-zero digit, before the 'e' part
    bool seenNonZero = false, afterPoint = false;
    long long fractionPosition = 0;
    for (; i < body.size(); ++i) {
        const char c = body[i];
        if (IsDigit(c)) {
            ++mantissaDigits;
            if (afterPoint) ++fractionPosition;
            if (!seenNonZero && c != '0') {
                seenNonZero = true;
                // Starts at -1 before the point because the line below counts this same digit:
                // "250" ends with order 2, while ".004" gives -3.
                order = afterPoint ? -fractionPosition : -1;
            }
            if (seenNonZero && !afterPoint) ++order;
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else {
            break;
        }
    }
    // Turns away empty text, a lone sign and "."; "5." and ".5" pass.
    if (mantissaDigits == 0) return ParseStatus::Invalid;
    long long exponent = 0;
    if (i < body.size()) {
        if (body[i] != 'e' && body[i] != 'E') return ParseStatus::Invalid;
        ++i;
        bool expNegative = false;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) expNegative = body[i++] == '-';
        if (i == body.size()) return ParseStatus::Invalid;
        for (; i < body.size(); ++i) {
            if (!IsDigit(body[i])) return ParseStatus::Invalid;
            // The exponent stops growing at a million or more, so a long run of digits cannot
            // overflow it, yet each character is still checked.
            if (exponent < 1000000) exponent = exponent * 10 + (body[i] - '0');
        }
        if (expNegative) exponent = -exponent;
    }

    // from_chars takes no '+' and is locale-independent.
    float value = 0;
    const char* begin = body.data();
    // Declared outside the if because begin and end point into it until from_chars is done.
    std::string withSign;
    if (negative) {
        withSign = "-" + std::string(body);
        begin = withSign.data();
    }
    const char* end = negative ? withSign.data() + withSign.size() : body.data() + body.size();
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range both ways; a number of at least one is too large, a smaller one is too
        // small and reads as zero.
        if (order + exponent >= 0) return ParseStatus::Overflow;
        out = negative ? -0.0f : 0.0f;
        return ParseStatus::Ok;
    }
    if (result.ec != std::errc() || result.ptr != end) return ParseStatus::Invalid;
    out = value;
    return ParseStatus::Ok;
}

}  // namespace arena::text
