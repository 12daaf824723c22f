#pragma once
// Number formatting for UI texts (scores, currencies, timers, stats), fixed to the invariant
// conventions: '.' decimal point, ',' thousands separator.
//
// Rounding rule for fractional values: a value is first taken as its shortest decimal form that
// reads back to the same number of its own type (what the value "is as written": 1.005 is
// 1.005, not 1.00499999999999989; 0.35f is 0.35, not 0.3499999940), and that decimal is rounded
// with halves away from zero. So 2.5 -> 3, -2.5 -> -3, 1.005 at two places -> 1.01. A result
// that rounds to zero never carries a minus sign (-0.04 -> "0.0"). NaN prints "NaN",
// infinities "Infinity" and "-Infinity". Integers of any type go through the exact path.

#include <concepts>
#include <string>

namespace arena::text {

/// Whole number with digit grouping: 1234.5 -> "1,235", -0.4 -> "0", 1e6 -> "1,000,000".
std::string FormatN0(double value);
std::string FormatN0(float value);
std::string FormatN0(long long value);
std::string FormatN0(unsigned long long value);
template <std::integral T>
std::string FormatN0(T value) {
    if constexpr (std::is_unsigned_v<T>) {
        return FormatN0(static_cast<unsigned long long>(value));
    } else {
        return FormatN0(static_cast<long long>(value));
    }
}

/// At least two digits, sign in front: 5 -> "05", -5 -> "-05", 123 -> "123".
std::string FormatD2(long long value);

/// At least `digits` digits, sign in front: (7, 4) -> "0007", (-7, 4) -> "-0007", (12345, 4) -> "12345".
std::string FormatZeroPad(long long value, int digits);

/// Exactly one decimal, no grouping: 1.25 -> "1.3", 1.0 -> "1.0", -0.04 -> "0.0".
std::string FormatOneDecimal(double value);
std::string FormatOneDecimal(float value);
template <std::integral T>
std::string FormatOneDecimal(T value) {
    return FormatOneDecimal(static_cast<double>(value));
}

/// Rounded to a whole number without grouping or decimal point: 2.5 -> "3", 12.4 -> "12".
std::string FormatNoDecimals(double value);
std::string FormatNoDecimals(float value);
template <std::integral T>
std::string FormatNoDecimals(T value) {
    return FormatNoDecimals(static_cast<double>(value));
}

/// Fixed number of decimals (clamped to 0..17) with the rounding rule above, optionally grouped.
std::string FormatFixed(double value, int decimals, bool group = false);
std::string FormatFixed(float value, int decimals, bool group = false);

}  // namespace arena::text
