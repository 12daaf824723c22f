/*
 * Describes command-line and settings flags, reads text values against those descriptions, and
 * words errors and help from them. The factory functions fill a FlagSpec for one kind, and the
 * chained setters refine it while it is still a temporary. ReadFlagValue checks a text by kind and
 * fills a FlagValue; on any status but Ok, the same spec and text given to FlagValueError yield
 * the message.
 */
#include "engine/base/flag_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace arena {
namespace {

std::string_view Trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const size_t from = text.find_first_not_of(kSpace);
    if (from == std::string_view::npos) return {};
    return text.substr(from, text.find_last_not_of(kSpace) - from + 1);
}

/// Surrounding white space and one leading '+' are allowed, as for every number from outside.
FlagStatus ReadNumber(std::string_view text, bool whole, double& out, int64_t& whole_out) {
    text = Trim(text);
    // "+5" reads as 5. "+-5" keeps its plus sign, which from_chars does not accept, so it is
    // malformed, as are a lone "+" and "++5".
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    if (whole) {
        const auto [ptr, ec] = std::from_chars(text.data(), end, whole_out);
        // "12x" and "1.5" leave ptr short of the end. Testing this before the range makes a huge
        // number with trailing junk malformed, not out of range.
        if (ptr != end || text.empty()) return FlagStatus::Malformed;
        // A number, though beyond every range a flag has.
        if (ec == std::errc::result_out_of_range) return FlagStatus::OutOfRange;
        if (ec != std::errc()) return FlagStatus::Malformed;
        out = static_cast<double>(whole_out);
        return FlagStatus::Ok;
    }
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    if (ptr != end || text.empty()) return FlagStatus::Malformed;
    if (ec == std::errc::result_out_of_range) return FlagStatus::OutOfRange;
    // from_chars accepts "inf" and "nan". A NaN must stop here, because it compares false with
    // both limits and would pass an ordinary range check.
    if (ec != std::errc() || !std::isfinite(out)) return FlagStatus::Malformed;
    return FlagStatus::Ok;
}

std::string Number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

std::string Range(const FlagSpec& s) {
    if (s.max == kNoLimit) return (s.aboveMin ? "> " : ">= ") + Number(s.min);
    return Number(s.min) + "-" + Number(s.max);
}

// Three choices read "a, b or c" and two read "a or b". The first is tested before the last, so a
// single choice gets no " or ".
std::string Choices(const FlagSpec& s) {
    std::string text;
    for (size_t i = 0; i < s.choices.size(); ++i)
        text += std::string(i == 0                      ? ""
                            : i + 1 == s.choices.size() ? " or "
                                                        : ", ") +
                std::string(s.choices[i]);
    return text;
}

FlagSpec Make(FlagKind kind, std::string_view name, std::string_view value, std::string_view help) {
    FlagSpec s;
    s.name = name;
    s.kind = kind;
    s.value = value;
    s.help = help;
    return s;
}

}  // namespace

FlagSpec FlagSpec::Switch(std::string_view name, std::string_view help) {
    return Make(FlagKind::Switch, name, "", help);
}

FlagSpec FlagSpec::Int(std::string_view name, std::string_view value, double min, double max,
                       std::string_view help) {
    FlagSpec s = Make(FlagKind::Int, name, value, help);
    s.min = min;
    s.max = max;
    return s;
}

FlagSpec FlagSpec::Float(std::string_view name, std::string_view value, double min, double max,
                         std::string_view help) {
    FlagSpec s = Int(name, value, min, max, help);
    s.kind = FlagKind::Float;
    return s;
}

FlagSpec FlagSpec::Text(std::string_view name, std::string_view value, std::string_view help) {
    return Make(FlagKind::Text, name, value, help);
}

FlagSpec FlagSpec::Choice(std::string_view name, std::string_view value,
                          std::initializer_list<std::string_view> choices, std::string_view help) {
    FlagSpec s = Make(FlagKind::Choice, name, value, help);
    s.choices = choices;
    return s;
}

FlagSpec FlagSpec::List(std::string_view name, std::string_view value, char separator,
                        std::string_view help) {
    FlagSpec s = Make(FlagKind::List, name, value, help);
    s.separator = separator;
    return s;
}

FlagSpec FlagSpec::Help() {
    return Switch("--help", "this text (also -h)").Alias("-h");
}

FlagSpec FlagSpec::Seconds(std::string_view name, std::string_view help) {
    return Float(name, "SECONDS", 0, 86400, help).Unit("seconds");
}

// The setters need a temporary and return a reference to it, so the chain's result must be moved
// into an object before the full expression ends; a reference kept longer would dangle.
FlagSpec&& FlagSpec::Alias(std::string_view other) && {
    alias = other;
    return std::move(*this);
}

FlagSpec&& FlagSpec::What(std::string_view text) && {
    what = text;
    return std::move(*this);
}

FlagSpec&& FlagSpec::Unit(std::string_view text) && {
    unit = text;
    return std::move(*this);
}

FlagSpec&& FlagSpec::AboveMin() && {
    aboveMin = true;
    return std::move(*this);
}

FlagSpec&& FlagSpec::Length(size_t least, size_t most) && {
    minLength = least;
    maxLength = most;
    return std::move(*this);
}

std::string_view FlagSpec::Key() const {
    std::string_view key = name;
    while (!key.empty() && key.front() == '-') key.remove_prefix(1);
    return key;
}

FlagStatus ReadFlagValue(const FlagSpec& s, std::string_view text, FlagValue& out) {
    // The raw text is stored before any check, so it is set even when the value is refused.
    out.text = std::string(text);
    switch (s.kind) {
        case FlagKind::Switch:
            // A command line gives no value; a settings file says one.
            out.on = text.empty() || text == "true" || text == "1";
            return out.on || text == "false" || text == "0" ? FlagStatus::Ok : FlagStatus::Malformed;
        case FlagKind::Int:
        case FlagKind::Float: {
            // Int fills both outputs: real for the range test, number for the exact integer. Float
            // leaves number as it was.
            const FlagStatus read = ReadNumber(text, s.kind == FlagKind::Int, out.real, out.number);
            if (read != FlagStatus::Ok) return read;
            const bool low = s.aboveMin ? !(out.real > s.min) : out.real < s.min;
            // An open range still ends where the options' int does.
            const double max = s.kind == FlagKind::Int && s.max == kNoLimit ? INT32_MAX : s.max;
            // 3000000000 fits in 64 bits, but an Int flag with no upper limit refuses it here.
            return low || out.real > max ? FlagStatus::OutOfRange : FlagStatus::Ok;
        }
        case FlagKind::Text:
            return text.size() >= s.minLength && text.size() <= s.maxLength ? FlagStatus::Ok
                                                                            : FlagStatus::Malformed;
        case FlagKind::Choice:
            for (size_t i = 0; i < s.choices.size(); ++i) {
                if (s.choices[i] != text) continue;
                // The result is the position in choices, counted from 0: with "low", "mid" and
                // "high", the text "high" gives 2. Matching is exact, letter case included.
                out.number = static_cast<int64_t>(i);
                return FlagStatus::Ok;
            }
            return FlagStatus::Malformed;
        case FlagKind::List: {
            out.items.clear();
            size_t start = 0;
            // With ',' as separator, "a,b" is cut at 1 for "a", then the rest is "b". "a," moves
            // start to the text's length, where substr gives an empty item, so it is malformed.
            // Items read before a bad one stay in out.
            while (true) {
                const size_t cut = text.find(s.separator, start);
                const std::string_view item =
                    text.substr(start, cut == std::string_view::npos ? cut : cut - start);
                if (item.empty()) return FlagStatus::Malformed;
                out.items.emplace_back(item);
                if (cut == std::string_view::npos) return FlagStatus::Ok;
                start = cut + 1;
            }
        }
    }
    return FlagStatus::Malformed;
}

std::string FlagValueError(const FlagSpec& s, std::string_view text) {
    const std::string name(s.name);
    const std::string got = ", got '" + std::string(text) + "'";
    const std::string what(s.what);
    switch (s.kind) {
        case FlagKind::Switch:
            return name + " is on (true, 1) or off (false, 0)" + got;
        case FlagKind::Int:
        case FlagKind::Float: {
            // A what or a unit replaces the generic noun. A Seconds flag has only a unit and reads
            // "needs 0-86400 seconds"; an Int from 1 to 10 with neither reads "needs a whole
            // number 1-10".
            std::string need = what.empty() && s.unit.empty()
                                   ? (s.kind == FlagKind::Int ? "a whole number" : "a number")
                                   : what;
            if (!need.empty()) need += " ";
            need += Range(s);
            if (!s.unit.empty()) need += " " + std::string(s.unit);
            return name + " needs " + need + got;
        }
        case FlagKind::Text:
            if (s.maxLength != SIZE_MAX)
                return name + " needs " + std::to_string(s.minLength) + "-" + std::to_string(s.maxLength) +
                       " bytes, got " + std::to_string(text.size());
            return name + " needs " + (what.empty() ? std::string(s.value) : what);
        case FlagKind::Choice:
            return name + " needs " + Choices(s) + got;
        case FlagKind::List:
            return name + " needs " + std::string(s.value) + " without empty " +
                   (what.empty() ? std::string("names") : what) + got;
    }
    return name + got;
}

std::string FlagHelpLines(const FlagSpec& s, size_t column) {
    std::string head = "  " + std::string(s.name) + (s.value.empty() ? "" : " " + std::string(s.value));
    // Pads the head to the help column. One that already reaches it gets a single space instead:
    // with column 20, a head of 25 characters grows to 26.
    head.resize(std::max(column, head.size() + 1), ' ');
    // Each line break in the help is followed by column spaces, so continuation lines start at the
    // help column.
    for (char c : s.help) head += c == '\n' ? "\n" + std::string(column, ' ') : std::string(1, c);
    return head + "\n";
}

}  // namespace arena
