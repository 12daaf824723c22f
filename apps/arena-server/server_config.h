#pragma once
// The server's config file: the flag table's keys (a flag's name without its dashes), one
// "key = value" a line, '#' starting a comment. Each line is checked as the flag would be, and
// the settings join the command line under it: a flag given there wins.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace arena::server {

/// The file's settings as command-line arguments, in the file's order ("fast = true" is
/// "--fast"; "fast = false" is nothing). None with `error` naming the file and line of the first
/// unknown key or bad value, or the file that could not be read.
std::optional<std::vector<std::string>> ReadConfigFile(const std::string& path, std::string& error);

/// The command line (the program name first) with `configArgs` under it: a setting whose flag
/// the command line gives is left out, except a repeatable one (--rule-config), whose keys the
/// command line overrides one by one. --config itself is dropped.
std::vector<std::string> MergeConfig(const std::vector<std::string>& commandLine,
                                     const std::vector<std::string>& configArgs);

/// The --rule-config settings of the file and of the command line, the command line's winning.
std::map<std::string, std::string> RuleConfigsOf(const std::vector<std::string>& args);

}  // namespace arena::server
