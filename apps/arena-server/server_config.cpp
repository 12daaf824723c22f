/*
 * Turns a config file into command-line arguments and joins them with the typed command line, so
 * that one parser handles both. ReadConfigFile checks each line against the flag table,
 * MergeConfig puts the surviving file arguments ahead of the typed ones, and RuleConfigsOf parses
 * such a list for its rule settings alone. The order matters: a later value for the same rule key
 * replaces an earlier one.
 */
#include "apps/arena-server/server_config.h"

#include <fmt/format.h>

#include <fstream>
#include <set>

#include "apps/arena-server/server_options.h"
#include "engine/base/flag_table.h"

namespace arena::server {
namespace {

// The carriage return is here because getline leaves it on the lines of a file with CRLF endings.
constexpr std::string_view kSpace = " \t\r";

std::string Trim(std::string_view text) {
    const size_t from = text.find_first_not_of(kSpace);
    if (from == std::string_view::npos) return {};
    return std::string(text.substr(from, text.find_last_not_of(kSpace) - from + 1));
}

bool Repeatable(std::string_view name) {
    return name == "--rule-config";
}

}  // namespace

std::optional<std::vector<std::string>> ReadConfigFile(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the config file " + path;
        return std::nullopt;
    }
    const FlagTable<ServerOptions>& table = ServerFlags();
    std::vector<std::string> args;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = fmt::format("{}:{}: ", path, number);
        // Everything from the first '#' on is cut, even inside a value, so no value can hold that
        // character.
        const size_t hash = line.find('#');
        const std::string text = Trim(hash == std::string::npos ? line : line.substr(0, hash));
        if (text.empty()) continue;
        // Only the first '=' splits: "rule-config = MatchTime=300" gives the key rule-config and
        // the value MatchTime=300.
        const size_t eq = text.find('=');
        if (eq == std::string::npos) {
            error = where + "needs key = value, got '" + text + "'";
            return std::nullopt;
        }
        const std::string key = Trim(text.substr(0, eq));
        const std::string value = Trim(text.substr(eq + 1));
        const Flag<ServerOptions>* flag = table.FindKey(key);
        if (flag == nullptr || key == "config" || key == "help") {
            error = where + "unknown key '" + key + "' (the keys are the flags of --help without dashes)";
            return std::nullopt;
        }
        // A throwaway target: Set is called for its check alone, and the lasting store happens
        // when the merged arguments are parsed.
        ServerOptions scratch;
        std::string refused;
        if (table.Set(*flag, value, scratch, refused) != FlagStatus::Ok) {
            error = where + refused;
            return std::nullopt;
        }
        if (flag->spec.kind == FlagKind::Switch) {
            if (value != "false" && value != "0") args.emplace_back(flag->spec.name);
            continue;
        }
        args.emplace_back(flag->spec.name);
        args.push_back(value);
    }
    return args;
}

std::vector<std::string> MergeConfig(const std::vector<std::string>& commandLine,
                                     const std::vector<std::string>& configArgs) {
    const FlagTable<ServerOptions>& table = ServerFlags();
    std::set<std::string_view> given;
    std::vector<std::string> own;
    for (size_t i = 1; i < commandLine.size(); ++i) {
        const Flag<ServerOptions>* flag = table.Find(commandLine[i]);
        if (flag != nullptr && flag->spec.name == "--config") {
            ++i;
            continue;
        }
        if (flag != nullptr) given.insert(flag->spec.name);
        own.push_back(commandLine[i]);
    }
    // With --matches 3 typed and --matches 5 --fast from the file, the result is: arena-server
    // --fast --matches 3.
    std::vector<std::string> merged{commandLine.empty() ? "arena-server" : commandLine.front()};
    for (size_t i = 0; i < configArgs.size(); ++i) {
        const Flag<ServerOptions>* flag = table.Find(configArgs[i]);
        const bool takesValue = flag != nullptr && flag->spec.kind != FlagKind::Switch;
        const bool keep = flag == nullptr || !given.contains(flag->spec.name) || Repeatable(flag->spec.name);
        if (keep) {
            merged.push_back(configArgs[i]);
            if (takesValue && i + 1 < configArgs.size()) merged.push_back(configArgs[i + 1]);
        }
        // The value goes with its flag whether that was kept or not; otherwise a dropped flag's
        // value would be taken for an argument of its own.
        if (takesValue) ++i;
    }
    merged.insert(merged.end(), own.begin(), own.end());
    return merged;
}

std::map<std::string, std::string> RuleConfigsOf(const std::vector<std::string>& args) {
    ServerOptions options;
    std::string error;
    // A list that does not parse gives an empty map, and the reason is dropped.
    if (!ParseServerOptions(args, options, error)) return {};
    return options.ruleConfigs;
}

}  // namespace arena::server
