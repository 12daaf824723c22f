#pragma once
// A program's flags, declared once: each flag's name, the kind and range of its value and its help
// line. Reading the command line, the --help text and every error line come from the declaration,
// and a key=value source (a settings file: the key is the flag's name without its dashes) reads
// through the same table, so none of them can drift from the others. A flag's default is the
// options struct's own member initializer; the table only ever writes what it read.
//
// Built on the standard library alone, so tools that use nothing else of ours can link it.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace arena {

enum class FlagKind {
    Switch,  ///< no value; given = on
    Int,     ///< a whole number within [min, max]
    Float,   ///< a finite number within [min, max] ((min, max] with AboveMin)
    Text,    ///< any text of minLength..maxLength bytes
    Choice,  ///< one of `choices`
    List,    ///< names split at `separator`, none of them empty
};

/// How a value read: numbers that are numbers but outside the range are told apart, for programs
/// that report them on their own (the server's match flags, the swarm).
enum class FlagStatus { Ok, Malformed, OutOfRange };

inline constexpr double kNoLimit = std::numeric_limits<double>::infinity();

/// One flag, without where its value goes.
struct FlagSpec {
    std::string_view name;   ///< "--duration", "-gameServerPort"
    std::string_view alias;  ///< another name ("-h"); "" = none
    FlagKind kind = FlagKind::Switch;
    std::string_view value;                 ///< the value's name in the help ("SECONDS"); "" for a switch
    std::string help;                       ///< '\n' continues the help under its first line
    double min = 0, max = 0;                ///< Int, Float
    bool aboveMin = false;                  ///< Float: min itself is refused
    size_t minLength = 0;                   ///< Text
    size_t maxLength = SIZE_MAX;            ///< Text
    std::vector<std::string_view> choices;  ///< Choice, in the order the help lists them
    char separator = ',';                   ///< List
    std::string_view what;                  ///< error lines: "a port"; "" = by the kind
    std::string_view unit;                  ///< error lines, after the range: "seconds"

    static FlagSpec Switch(std::string_view name, std::string_view help);
    static FlagSpec Int(std::string_view name, std::string_view value, double min, double max,
                        std::string_view help);
    static FlagSpec Float(std::string_view name, std::string_view value, double min, double max,
                          std::string_view help);
    static FlagSpec Text(std::string_view name, std::string_view value, std::string_view help);
    static FlagSpec Choice(std::string_view name, std::string_view value,
                           std::initializer_list<std::string_view> choices, std::string_view help);
    static FlagSpec List(std::string_view name, std::string_view value, char separator,
                         std::string_view help);
    /// --help (also -h), as every program has it.
    static FlagSpec Help();
    /// 0..86400 seconds (a day), as every run length and timeout of the programs allows.
    static FlagSpec Seconds(std::string_view name, std::string_view help);

    FlagSpec&& Alias(std::string_view other) &&;
    FlagSpec&& What(std::string_view text) &&;
    FlagSpec&& Unit(std::string_view text) &&;
    FlagSpec&& AboveMin() &&;
    FlagSpec&& Length(size_t least, size_t most) &&;

    /// The settings-file key: the name without its leading dashes.
    std::string_view Key() const;
    bool Takes(std::string_view given) const { return given == name || (!alias.empty() && given == alias); }
};

/// A value as read; the fields its kind sets.
struct FlagValue {
    bool on = false;                 ///< Switch
    int64_t number = 0;              ///< Int; Choice: the index into `choices`
    double real = 0;                 ///< Int and Float
    std::string text;                ///< every kind: the text as given
    std::vector<std::string> items;  ///< List
};

/// Reads `text` as the value of `spec`.
FlagStatus ReadFlagValue(const FlagSpec& spec, std::string_view text, FlagValue& out);
/// The error line for a value ReadFlagValue refused: "--bots needs a whole number 0-64, got '65'".
std::string FlagValueError(const FlagSpec& spec, std::string_view text);
/// The help lines of one flag: the name and value name padded to `column`, then the help.
std::string FlagHelpLines(const FlagSpec& spec, size_t column);

/// One flag and where its value goes. `store` may refuse a value the kind cannot check on its own
/// (HOST:PORT, WxH) with `error` set.
template <class Options>
struct Flag {
    FlagSpec spec;
    std::function<bool(Options& options, const FlagValue& value, std::string& error)> store;
};

/// Stores the value into `member` by the member's type.
template <class Options, class T>
auto Into(T Options::*member) {
    return [member](Options& o, const FlagValue& v, std::string&) {
        T& field = o.*member;
        if constexpr (std::is_same_v<T, bool>)
            field = v.on;
        else if constexpr (std::is_enum_v<T>)
            field = static_cast<T>(v.number);
        else if constexpr (std::is_same_v<T, std::vector<std::string>>)
            field = v.items;
        else if constexpr (std::is_integral_v<T>)
            field = static_cast<T>(v.number);
        else if constexpr (std::is_floating_point_v<T>)
            field = static_cast<T>(v.real);
        else if constexpr (std::is_same_v<T, std::optional<int>>)
            field = static_cast<int>(v.number);
        else
            field = v.text;  // std::string, std::optional<std::string>
        return true;
    };
}

/// What a command line did not say as the table asks; the table's defaults are the readers'.
struct FlagLineRules {
    /// Unknown arguments go to `unknown` instead of failing the line.
    std::vector<std::string>* unknown = nullptr;
    /// A refused number in range terms goes here instead of failing the line with an error.
    std::function<void(const FlagSpec& spec, const std::string& text)> outOfRange;
};

/// A program's flags, in the order its help lists them.
template <class Options>
class FlagTable {
public:
    FlagTable(std::initializer_list<Flag<Options>> list) : flags(list) {}

    const std::vector<Flag<Options>>& Flags() const { return flags; }

    /// The flag with that name or alias; null for none.
    const Flag<Options>* Find(std::string_view name) const {
        for (const Flag<Options>& f : flags)
            if (f.spec.Takes(name)) return &f;
        return nullptr;
    }
    /// The flag with that settings-file key; null for none.
    const Flag<Options>* FindKey(std::string_view key) const {
        for (const Flag<Options>& f : flags)
            if (f.spec.Key() == key) return &f;
        return nullptr;
    }

    /// Reads one value into `options` (a switch takes "" or a value as a settings file gives it).
    FlagStatus Set(const Flag<Options>& flag, std::string_view text, Options& options,
                   std::string& error) const {
        FlagValue value;
        const FlagStatus status = ReadFlagValue(flag.spec, text, value);
        if (status != FlagStatus::Ok) {
            error = FlagValueError(flag.spec, text);
            return status;
        }
        // A flag without a store is read by someone else (the server's match flags): checked only.
        if (!flag.store) return FlagStatus::Ok;
        return flag.store(options, value, error) ? FlagStatus::Ok : FlagStatus::Malformed;
    }

    /// Reads `args` from `first` on (1 skips the program name). False with `error` set at the first
    /// unknown argument (unless `rules.unknown` takes them), missing value or refused value; `seen`
    /// gets the name of each flag read, for checks of flags that go (or not) together.
    bool Parse(const std::vector<std::string>& args, size_t first, Options& options, std::string& error,
               const FlagLineRules& rules = {}, std::vector<std::string>* seen = nullptr) const {
        for (size_t i = first; i < args.size(); ++i) {
            const Flag<Options>* flag = Find(args[i]);
            if (flag == nullptr) {
                if (rules.unknown != nullptr) {
                    rules.unknown->push_back(args[i]);
                    continue;
                }
                error = "unknown argument '" + args[i] + "' (see --help)";
                return false;
            }
            std::string text;
            if (flag->spec.kind != FlagKind::Switch) {
                if (i + 1 >= args.size()) {
                    error = std::string(flag->spec.name) + " needs a value (" +
                            std::string(flag->spec.value) + ")";
                    return false;
                }
                text = args[++i];
            }
            const FlagStatus status = Set(*flag, text, options, error);
            if (status == FlagStatus::OutOfRange && rules.outOfRange) {
                rules.outOfRange(flag->spec, text);
                return false;
            }
            if (status != FlagStatus::Ok) return false;
            if (seen != nullptr) seen->push_back(std::string(flag->spec.name));
        }
        return true;
    }

    /// The help lines of every flag, the names padded to `column`.
    std::string Usage(size_t column) const {
        std::string text;
        for (const Flag<Options>& f : flags) text += FlagHelpLines(f.spec, column);
        return text;
    }

private:
    std::vector<Flag<Options>> flags;
};

}  // namespace arena
