/*
 * Looks up command-line values by scanning the argument list for a name, with a null list treated
 * as holding no arguments.
 */
#include "src/match/game_args.h"

#include <algorithm>

#include "engine/base/parse.h"

namespace arena::GameArgs {

std::optional<std::string> ReadArgs(const std::vector<std::string>* args, const std::string& argName,
                                    std::optional<std::string> defaultValue) {
    if (!args) return defaultValue;
    auto it = std::find(args->begin(), args->end(), argName);
    if (it == args->end() || it + 1 == args->end()) return defaultValue;
    // The next element is returned unexamined, even if it is itself a flag; ReadArgsInt then falls
    // back to its default because such text does not parse.
    return *(it + 1);
}

int32_t ReadArgsInt(const std::vector<std::string>* args, const std::string& argName, int32_t defaultValue) {
    std::optional<std::string> text = ReadArgs(args, argName, std::to_string(defaultValue));
    int32_t value = 0;
    if (text && text::TryParseInt(*text, value)) return value;
    return defaultValue;
}

bool IsArgsProvided(const std::vector<std::string>* args, const std::string& argName) {
    return args && std::find(args->begin(), args->end(), argName) != args->end();
}

}  // namespace arena::GameArgs
