#pragma once
// The client programs' command lines: one table of flags each, read and listed the same way.

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace arena::client {

/// One flag. `value` names its value in the help ("" for a switch); `read` takes the value.
template <class Options>
struct ClientFlag {
    std::string_view name;
    std::string_view value;
    std::string_view help;
    bool (*read)(Options& o, const std::string& value, std::string& error) = nullptr;
};

/// Reads every argument after the program name through `flags` ("-h" is "--help"). False with
/// `error` set for an unknown argument, a missing value or a value `read` refuses. `seen` gets
/// each flag's name once it is read, for the checks of flags that go (or not) together.
template <class Options, size_t N, class Seen>
bool ParseClientFlags(const std::vector<std::string>& args, const std::array<ClientFlag<Options>, N>& flags,
                      Options& options, std::string& error, Seen&& seen) {
    for (size_t i = 1; i < args.size(); ++i) {
        std::string name = args[i];
        if (name == "-h") name = "--help";
        const ClientFlag<Options>* flag = nullptr;
        for (const ClientFlag<Options>& f : flags)
            if (f.name == name) flag = &f;
        if (flag == nullptr) {
            error = "unknown argument '" + args[i] + "' (see --help)";
            return false;
        }
        std::string value;
        if (!flag->value.empty()) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value (" + std::string(flag->value) + ")";
                return false;
            }
            value = args[++i];
        }
        if (!flag->read(options, value, error)) return false;
        seen(name);
    }
    return true;
}

/// The --help lines of the table, one per flag.
template <class Options, size_t N>
std::string ClientFlagUsage(const std::array<ClientFlag<Options>, N>& flags) {
    std::string text;
    for (const ClientFlag<Options>& f : flags) {
        std::string head = std::string(f.name) + (f.value.empty() ? "" : " " + std::string(f.value));
        text += fmt::format("  {:<26} {}\n", head, f.help);
    }
    return text;
}

/// 0-86400 seconds into `out`; false with `error` naming `flag` otherwise.
bool ReadSeconds(const std::string& flag, const std::string& text, double& out, std::string& error);

}  // namespace arena::client
