/*
 * Formats numbers by working on their decimal digits as text, so rounding never goes through
 * binary arithmetic. Floating values pass through FormatFloating, which settles NaN and
 * infinities, gets the shortest scientific form from std::to_chars and hands it to FormatDecimal
 * for rounding and layout. Integers skip that path: their magnitude becomes a digit string that is
 * grouped or zero padded, and the sign goes in front last. No state is kept between calls.
 */
#include "engine/base/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace arena::text {
namespace {

// Expects bare digits, since a sign would be counted as one. A comma goes in where the digits
// still to come are a multiple of three: "1234567" gets one before the 2 (six left) and one before
// the 5 (three left).
std::string Group(const std::string& digits) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string Magnitude(long long value) {
    // Through unsigned so that the lowest long long has a magnitude too.
    unsigned long long m = value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
    return std::to_string(m);
}

std::string Padded(long long value, int digits) {
    std::string m = Magnitude(value);
    if (static_cast<int>(m.size()) < digits)
        m.insert(0, static_cast<size_t>(digits - static_cast<int>(m.size())), '0');
    return value < 0 ? "-" + m : m;
}

// Rounds the decimal `sci` (shortest round-trip form of |value|, "d.ddde[+-]x") to `decimals`.
std::string FormatDecimal(bool negative, std::string_view sci, int decimals, bool group) {
    decimals = std::clamp(decimals, 0, 17);
    const size_t e = sci.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (sci[i] != '.') digits += sci[i];
    int exponent = 0;
    // The '+' is stepped over because from_chars accepts only a minus sign.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exponent);

    // digits[0] has weight 10^exponent; keep everything down to 10^-decimals.
    int intDigits = exponent + 1;  // digits before the point (may be <= 0)
    // Count of leading digits that survive. 1234.5 is "12345" with exponent 3, so with no decimals
    // keep is 4 and the 5 at index 4 rounds it up to 1235.
    const int keep = intDigits + decimals;
    // The value is below a tenth of the last place shown, so it can only round to zero. A keep of
    // exactly 0 must go on to the next branch: 0.05 at one decimal still rounds up to 0.1.
    if (keep < 0) {
        digits = "0";
        intDigits = 1;
    } else if (keep < static_cast<int>(digits.size())) {
        const bool up = digits[static_cast<size_t>(keep)] >= '5';  // a half or more: away from zero
        digits.resize(static_cast<size_t>(keep));
        if (up) {
            int i = keep - 1;
            for (; i >= 0 && digits[static_cast<size_t>(i)] == '9'; --i) digits[static_cast<size_t>(i)] = '0';
            if (i >= 0) {
                ++digits[static_cast<size_t>(i)];
            } else {
                // The carry ran past the first digit: 9.96 at one decimal keeps "99", which turns
                // into "00" and then "100" with two digits before the point, giving 10.0.
                digits.insert(0, 1, '1');
                ++intDigits;
            }
        }
    }
    // Lay the digits out around the point.
    if (intDigits <= 0) {
        // Puts back the zeros between the point and the first digit: 0.05 at two decimals has
        // digits "5" and intDigits -1, and becomes "05".
        digits.insert(0, static_cast<size_t>(-intDigits), '0');
        intDigits = 0;
    }
    const size_t total = static_cast<size_t>(intDigits + decimals);
    if (digits.size() < total) digits.append(total - digits.size(), '0');
    std::string whole = digits.substr(0, static_cast<size_t>(intDigits));
    const std::string fraction = digits.substr(static_cast<size_t>(intDigits), static_cast<size_t>(decimals));
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty()) whole = "0";

    // Tested on the rounded digits, as only they show whether a minus sign would stand before a
    // zero.
    const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    std::string out = (negative && !zero) ? "-" : "";
    out += group ? Group(whole) : whole;
    if (decimals > 0) out += "." + fraction;
    return out;
}

template <typename F>
std::string FormatFloating(F value, int decimals, bool group) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    char buf[64];
    // std::fabs keeps the type F, so a float gets the shortest digits of a float and not those of
    // its widened double.
    const auto res = std::to_chars(buf, buf + sizeof(buf), std::fabs(value), std::chars_format::scientific);
    return FormatDecimal(std::signbit(value), std::string_view(buf, static_cast<size_t>(res.ptr - buf)),
                         decimals, group);
}

}  // namespace

std::string FormatFixed(double value, int decimals, bool group) {
    return FormatFloating(value, decimals, group);
}
std::string FormatFixed(float value, int decimals, bool group) {
    return FormatFloating(value, decimals, group);
}

std::string FormatN0(double value) {
    return FormatFixed(value, 0, true);
}
std::string FormatN0(float value) {
    return FormatFixed(value, 0, true);
}

std::string FormatN0(long long value) {
    return (value < 0 ? "-" : "") + Group(Magnitude(value));
}

std::string FormatN0(unsigned long long value) {
    return Group(std::to_string(value));
}

std::string FormatD2(long long value) {
    return Padded(value, 2);
}

std::string FormatZeroPad(long long value, int digits) {
    return Padded(value, digits);
}

std::string FormatOneDecimal(double value) {
    return FormatFixed(value, 1);
}
std::string FormatOneDecimal(float value) {
    return FormatFixed(value, 1);
}

std::string FormatNoDecimals(double value) {
    return FormatFixed(value, 0);
}
std::string FormatNoDecimals(float value) {
    return FormatFixed(value, 0);
}

}  // namespace arena::text
